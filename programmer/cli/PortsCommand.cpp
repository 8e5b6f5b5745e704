#include "PortsCommand.h"

#include "ExitStatus.h"
#include "PortInspector.h"
#include "PortName.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <ostream>
#include <vector>

namespace {

QJsonObject JsonOf(const PortCondition& condition)
{
    QJsonObject object{
        {QStringLiteral("port"), QString::fromStdString(condition.name)},
        {QStringLiteral("state"), PortInspector::StateName(condition.state)},
    };
    if (!condition.device.empty())
        object.insert(QStringLiteral("device"), QString::fromStdString(condition.device));
    if (condition.holderPid > 0)
        object.insert(QStringLiteral("pid"), condition.holderPid);
    if (!condition.reason.isEmpty())
        object.insert(QStringLiteral("reason"), condition.reason);
    if (condition.sysError != 0)
        object.insert(QStringLiteral("errno"), condition.sysError);
    return object;
}

}  // namespace

int PortsCommand::Run(const PortInspector& inspector, bool json, std::ostream& out)
{
    std::vector<PortCondition> conditions;
    for (int port = PortName::FirstPort; port <= PortName::LastPort; ++port)
        conditions.push_back(inspector.Inspect(port));

    if (json) {
        QJsonArray array;
        for (const PortCondition& condition : conditions)
            array.append(JsonOf(condition));
        out << QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString() << '\n';
        return ExitStatus::Done;
    }

    // Devices in one column; none at all from a library that cannot tell.
    size_t width = 0;
    for (const PortCondition& condition : conditions)
        width = std::max(width, condition.device.size());
    for (const PortCondition& condition : conditions) {
        out << condition.name << "  ";
        if (width > 0)
            out << condition.device << std::string(width - condition.device.size() + 2, ' ');
        out << PortInspector::Describe(condition).toStdString() << '\n';
    }
    return ExitStatus::Done;
}

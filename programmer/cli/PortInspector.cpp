#include "PortInspector.h"

#include "PortName.h"
#include "SerialAdapter.h"

#include <cstring>
#include <optional>

namespace {

using Condition = PortDiagnosis::Condition;

QString Reason(const PortDiagnosis& found)
{
    switch (found.condition) {
    case Condition::Held:
        return found.holderPid > 0 ? QStringLiteral("process %1").arg(found.holderPid)
                                   : QStringLiteral("another program");
    case Condition::HeldHere:
        return QStringLiteral("this program");
    case Condition::NotAPort:
        return QStringLiteral("not a port name");
    case Condition::NoDevice:
        return QStringLiteral("no device");
    case Condition::NotSerial:
        return QStringLiteral("not a serial port");
    case Condition::NoPermission:
        return QStringLiteral("no permission to read and write it (join the dialout group)");
    case Condition::Free:
    case Condition::Error:
        break;
    }
    return found.sysError != 0 ? QString::fromLocal8Bit(std::strerror(found.sysError))
                               : QStringLiteral("the system does not say why");
}

PortCondition::State StateOf(Condition condition)
{
    switch (condition) {
    case Condition::Free:
        return PortCondition::State::Free;
    case Condition::Held:
    case Condition::HeldHere:
        return PortCondition::State::Held;
    default:
        return PortCondition::State::Unusable;
    }
}

}  // namespace

PortInspector::PortInspector(SerialAdapter& adapter) : adapter_(adapter) {}

PortCondition PortInspector::Inspect(int port) const
{
    PortCondition condition;
    condition.name = PortName::Of(port);
    const std::optional<PortDiagnosis> found = adapter_.InspectCOM(condition.name);
    if (!found) {
        condition.state =
            adapter_.AccessCOM(condition.name) ? PortCondition::State::Free : PortCondition::State::Unavailable;
        return condition;
    }
    condition.device = found->device;
    condition.state = StateOf(found->condition);
    condition.holderPid = found->holderPid;
    condition.sysError = found->sysError;
    if (condition.state != PortCondition::State::Free)
        condition.reason = Reason(*found);
    return condition;
}

QString PortInspector::StateName(PortCondition::State state)
{
    switch (state) {
    case PortCondition::State::Free:
        return QStringLiteral("free");
    case PortCondition::State::Held:
        return QStringLiteral("held");
    case PortCondition::State::Unusable:
        return QStringLiteral("unusable");
    case PortCondition::State::Unavailable:
        break;
    }
    return QStringLiteral("unavailable");
}

QString PortInspector::Describe(const PortCondition& condition)
{
    switch (condition.state) {
    case PortCondition::State::Free:
        return QStringLiteral("free");
    case PortCondition::State::Held:
        return QStringLiteral("held by ") + condition.reason;
    case PortCondition::State::Unusable:
        return QStringLiteral("unusable: ") + condition.reason;
    case PortCondition::State::Unavailable:
        break;
    }
    return QStringLiteral("unavailable");
}

#include "PageResources.h"

#include <QFile>

namespace {

std::string Read(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll().toStdString();
}

}  // namespace

PageResources PageResources::Load()
{
    const QString library = QString::fromUtf8(ChartLibraryFolder.data(), ChartLibraryFolder.size());
    return {Read(QStringLiteral(":/web/index.html")), Read(QStringLiteral(":/web/page.js")),
            Read(QStringLiteral(":/web/page.css")), Read(library + QStringLiteral("dygraph.min.js")),
            Read(library + QStringLiteral("dygraph.min.css"))};
}

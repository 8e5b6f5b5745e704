#include "AboutBox.h"

#include "ProgramVersion.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int SpaceAboveButtons = 8;

}  // namespace

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QString::fromLatin1(Caption));

    auto* description = new QLabel(QString::fromLatin1(Description), this);
    description->setObjectName(QStringLiteral("Description"));
    auto* version = new QLabel(QString::fromLatin1(VersionPrefix) + QString::fromLatin1(ProgramVersion), this);
    version->setObjectName(QStringLiteral("Version"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* contact = new QLabel(QString::fromLatin1(Contact), this);
    contact->setObjectName(QStringLiteral("Contact"));
    contact->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QDialogButtonBox(Qt::Horizontal, this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setDefault(true);
    ok->setFocus();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(description);
    layout->addWidget(version);
    layout->addWidget(contact);
    layout->addSpacing(SpaceAboveButtons);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(buttons, &QDialogButtonBox::accepted, this, &AboutBox::accept);
}

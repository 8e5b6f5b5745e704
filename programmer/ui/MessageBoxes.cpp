#include "MessageBoxes.h"

#include "CenteredMessageBox.h"
#include "ErrorText.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <utility>

namespace {

MessageBoxes::Responder& CurrentResponder()
{
    static MessageBoxes::Responder responder;
    return responder;
}

QMessageBox::Icon IconOf(MessageBoxes::Kind kind)
{
    switch (kind) {
    case MessageBoxes::Kind::Confirm:
        return QMessageBox::Question;
    case MessageBoxes::Kind::Information:
        return QMessageBox::Information;
    case MessageBoxes::Kind::Error:
    case MessageBoxes::Kind::StandardError:
        break;
    }
    return QMessageBox::Critical;
}

}  // namespace

MessageBoxes::Responder MessageBoxes::SetResponder(Responder responder)
{
    return std::exchange(CurrentResponder(), std::move(responder));
}

MessageBoxes::Answer MessageBoxes::Show(const Request& request, QWidget* parent)
{
    if (CurrentResponder())
        return CurrentResponder()(request);

    CenteredMessageBox box(parent);
    box.setIcon(IconOf(request.kind));
    box.setWindowTitle(request.caption);
    box.setText(request.text);
    if (!request.detail.isEmpty())
        box.setInformativeText(request.detail);
    if (request.kind == Kind::Confirm) {
        QPushButton* yes = box.addButton(QString::fromLatin1(YesText), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QString::fromLatin1(NoText), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes ? Answer::Yes : Answer::No;
    }
    QPushButton* ok = box.addButton(QString::fromLatin1(OkText), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return Answer::Ok;
}

void MessageBoxes::Error(QWidget* parent, const QString& text, const QString& detail)
{
    Show({Kind::Error, QString::fromLatin1(ErrorCaption), text, detail}, parent);
}

bool MessageBoxes::Confirm(QWidget* parent, const QString& text)
{
    return Show({Kind::Confirm, QString::fromLatin1(ConfirmCaption), text}, parent) == Answer::Yes;
}

void MessageBoxes::Information(QWidget* parent, const QString& text)
{
    Show({Kind::Information, QString::fromLatin1(InformationCaption), text}, parent);
}

void MessageBoxes::StandardError(QWidget* parent, const QString& errorText, const QString& detail)
{
    Show({Kind::StandardError, QCoreApplication::applicationName(), ErrorText::ForDisplay(errorText), detail}, parent);
}

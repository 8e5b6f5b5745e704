#include "StandardErrorDisplay.h"

#include "CenteredMessageBox.h"
#include "LogError.h"

#include <QCoreApplication>
#include <QPushButton>

void StandardErrorDisplay::Show(QWidget* owner, const QString& text)
{
    CenteredMessageBox box(owner);
    box.setWindowTitle(QCoreApplication::applicationName());
    box.setIcon(QMessageBox::Critical);
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(ShownErrorText(text.toStdString())));
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

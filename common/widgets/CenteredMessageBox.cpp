#include "CenteredMessageBox.h"

#include <QScreen>

CenteredMessageBox::CenteredMessageBox(QWidget* owner) : QMessageBox(owner) {}

void CenteredMessageBox::showEvent(QShowEvent* event)
{
    // The box settles its size here, so it can be placed only now.
    QMessageBox::showEvent(event);
    QRect frame = frameGeometry();
    frame.moveCenter(screen()->availableGeometry().center());
    move(frame.topLeft());
}

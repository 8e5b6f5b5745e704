#pragma once

#include <QMessageBox>

// A message box that places itself in the middle of its screen rather than
// over its owner.
class CenteredMessageBox : public QMessageBox {
public:
    explicit CenteredMessageBox(QWidget* owner);

protected:
    void showEvent(QShowEvent* event) override;
};

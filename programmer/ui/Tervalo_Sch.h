#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

// The Help menu's picture of the serial adapter the sensor link depends on.
class TSchForm : public QDialog {
    Q_OBJECT

public:
    explicit TSchForm(QWidget* parent = nullptr);

private slots:
    void Button1Click();

private:
    QPushButton* Button1;
    QFrame* Panel1;
    QLabel* Image1;
};

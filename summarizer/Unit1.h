#pragma once

#include "Summarizer.h"

#include <QWidget>

class ErrorDisplay;
class QPushButton;
class QTimer;

// Averlin's only window: a button and a ten-minute timer that both run the
// summary of the log in the working directory.
class TForm1 : public QWidget {
public:
    // errors shows a failed run; decimalSeparator is the report's.
    TForm1(ErrorDisplay& errors, char decimalSeparator, QWidget* parent = nullptr);

    QPushButton* Button1;
    QTimer* Timer1;

    void Button1Click();

protected:
    // The frame's size is known only some events after the first show.
    bool event(QEvent* event) override;

private:
    void FitOuterSize();

    ErrorDisplay& errors_;
    const char decimalSeparator_;
    Summarizer summarizer_;
    bool outerSizeFitted_ = false;
};

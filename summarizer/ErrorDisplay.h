#pragma once

class QString;
class QWidget;

// Where a handler's errors go: the standard error display in the program, a
// recorder in tests.
class ErrorDisplay {
public:
    virtual ~ErrorDisplay() = default;
    virtual void Show(QWidget* owner, const QString& text) = 0;
};

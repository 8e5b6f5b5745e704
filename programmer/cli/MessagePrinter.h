#pragma once

#include "TerminalView.h"

#include <QString>

#include <iosfwd>
#include <vector>

// Errors and notes on standard error, each behind the command's name
// ("tervalo-cli read: "), a second line indented under its first.
class MessagePrinter {
public:
    MessagePrinter(std::ostream& err, QString prefix);

    void Line(const QString& text, const QString& detail = {});
    void Print(const std::vector<TerminalView::Message>& messages);

private:
    std::ostream& err_;
    QString prefix_;
};

#include "MessagePrinter.h"

#include <ostream>
#include <utility>

namespace {

constexpr char DetailIndent[] = "  ";

}  // namespace

MessagePrinter::MessagePrinter(std::ostream& err, QString prefix) : err_(err), prefix_(std::move(prefix)) {}

void MessagePrinter::Line(const QString& text, const QString& detail)
{
    err_ << (prefix_ + text).toStdString() << '\n';
    if (!detail.isEmpty())
        err_ << DetailIndent << detail.toStdString() << '\n';
    err_ << std::flush;
}

void MessagePrinter::Print(const std::vector<TerminalView::Message>& messages)
{
    for (const TerminalView::Message& message : messages)
        Line(message.text, message.detail);
}

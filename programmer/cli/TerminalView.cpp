#include "TerminalView.h"

#include "TerminalConfirmation.h"

#include <utility>

TerminalView::TerminalView(TerminalConfirmation& confirmation) : confirmation_(confirmation) {}

bool TerminalView::Confirm(const QString& question)
{
    if (confirmed_.contains(question))
        return true;
    if (!confirmation_.Ask(question)) {
        declined_ = true;
        return false;
    }
    confirmed_.append(question);
    return true;
}

void TerminalView::Error(const QString& text, const QString& detail)
{
    messages_.push_back({Message::Kind::Error, text, detail});
}

void TerminalView::Information(const QString& text)
{
    messages_.push_back({Message::Kind::Information, text, {}});
}

std::vector<TerminalView::Message> TerminalView::TakeMessages()
{
    return std::exchange(messages_, {});
}

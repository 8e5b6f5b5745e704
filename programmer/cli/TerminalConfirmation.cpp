#include "TerminalConfirmation.h"

#include <istream>
#include <ostream>
#include <string>

namespace {

const QString ShortYes = QStringLiteral("y");
const QString LongYes = QStringLiteral("yes");
const char* const AnswerHint = " [y/N] ";

}  // namespace

TerminalConfirmation::TerminalConfirmation(bool assumeYes, bool inputIsTerminal, std::istream& in, std::ostream& prompt)
    : assumeYes_(assumeYes), inputIsTerminal_(inputIsTerminal), in_(in), prompt_(prompt)
{
}

bool TerminalConfirmation::Ask(const QString& question)
{
    if (assumeYes_)
        return true;
    if (!inputIsTerminal_)
        return false;
    prompt_ << question.toStdString() << AnswerHint << std::flush;
    std::string line;
    if (!std::getline(in_, line)) {
        // The prompt's line is ended, so that what follows starts on its own.
        prompt_ << '\n';
        return false;
    }
    const QString answer = QString::fromStdString(line).trimmed();
    return answer.compare(ShortYes, Qt::CaseInsensitive) == 0 || answer.compare(LongYes, Qt::CaseInsensitive) == 0;
}

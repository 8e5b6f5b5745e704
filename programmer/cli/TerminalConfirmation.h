#pragma once

#include <QString>

#include <iosfwd>

// The yes a command needs before it writes to the chip: --yes, or an answer
// typed on the terminal. With neither there is nobody to ask, and the
// command must not run.
class TerminalConfirmation {
public:
    TerminalConfirmation(bool assumeYes, bool inputIsTerminal, std::istream& in, std::ostream& prompt);

    bool CanAnswer() const { return assumeYes_ || inputIsTerminal_; }
    // A question will be put to the user (not taken as answered by --yes).
    bool WillAsk() const { return !assumeYes_ && inputIsTerminal_; }

    // True for --yes or an explicit "y" or "yes" in either case; anything
    // else, the end of the input included, is no.
    bool Ask(const QString& question);

private:
    bool assumeYes_;
    bool inputIsTerminal_;
    std::istream& in_;
    std::ostream& prompt_;
};

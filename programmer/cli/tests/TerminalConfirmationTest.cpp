#include "TerminalConfirmation.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

const QString Question = QStringLiteral("Return to 1-Wire mode?");

struct AnswerCase {
    const char* typed;
    bool yes;
};

class TerminalConfirmationTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(TerminalConfirmationTest, OnlyAnExplicitYesIsYes)
{
    std::istringstream in(GetParam().typed);
    std::ostringstream prompt;
    TerminalConfirmation confirmation(false, true, in, prompt);
    EXPECT_TRUE(confirmation.WillAsk());
    EXPECT_EQ(confirmation.Ask(Question), GetParam().yes);
    const std::string asked = "Return to 1-Wire mode? [y/N] ";
    EXPECT_EQ(prompt.str().substr(0, asked.size()), asked);
}

INSTANTIATE_TEST_SUITE_P(Answers, TerminalConfirmationTest,
                         ::testing::Values(AnswerCase{"y\n", true}, AnswerCase{"Y\n", true}, AnswerCase{"yes\n", true},
                                           AnswerCase{" YES \n", true}, AnswerCase{"y", true}, AnswerCase{"n\n", false},
                                           AnswerCase{"\n", false}, AnswerCase{"", false}, AnswerCase{"yess\n", false},
                                           AnswerCase{"oui\n", false}, AnswerCase{"no\nyes\n", false}));

TEST(TerminalConfirmation, WithoutATerminalOnlyTheOptionAnswers)
{
    std::istringstream in("y\n");
    std::ostringstream prompt;
    TerminalConfirmation nobody(false, false, in, prompt);
    EXPECT_FALSE(nobody.CanAnswer());
    EXPECT_FALSE(nobody.Ask(Question));

    TerminalConfirmation assumed(true, false, in, prompt);
    EXPECT_TRUE(assumed.CanAnswer());
    EXPECT_FALSE(assumed.WillAsk());
    EXPECT_TRUE(assumed.Ask(Question));
    // Nothing asked, nothing read.
    EXPECT_EQ(prompt.str(), "");
    EXPECT_EQ(in.tellg(), 0);
}

}  // namespace

#include "ErrorText.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* text;
    const char* shown;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << (*c.text != '\0' ? c.text : "(empty)");
}

class ErrorTextTest : public testing::TestWithParam<Case> {};

TEST_P(ErrorTextTest, FullStopOnlyAfterCharactersAboveIt)
{
    EXPECT_EQ(ErrorText::ForDisplay(QString::fromUtf8(GetParam().text)), QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Texts, ErrorTextTest,
                         testing::Values(Case{"File not found", "File not found."},
                                         Case{"Unable to write to /opt/t/Tervalo.INI",
                                              "Unable to write to /opt/t/Tervalo.INI."},
                                         Case{"Already ends.", "Already ends."},
                                         Case{"Invalid HEX value !", "Invalid HEX value !"},  // "!" lies below "."
                                         Case{"Code 42", "Code 42."},                         // digits lie above it
                                         Case{"Really?", "Really?."},                         // so does "?"
                                         Case{"dash -", "dash -"},                            // "-" lies just below
                                         Case{"slash /", "slash /."},                         // "/" just above
                                         Case{"", ""}));

}  // namespace

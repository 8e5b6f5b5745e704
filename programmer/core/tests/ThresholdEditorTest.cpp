#include "ThresholdEditor.h"

#include "ByteDisplay.h"

#include <gtest/gtest.h>

#include <string>

namespace {

enum class Field { Hex, Dec };

struct EditCase {
    const char* name;
    Field field;
    QString typed;
    uint8_t old;
    bool accepted;
    uint8_t stored;
    QString hexText;
    QString decText;
};

ThresholdEditOutcome Apply(Field field, const QString& typed, uint8_t& b)
{
    return field == Field::Hex ? ThresholdEditor::ApplyHex(typed, b) : ThresholdEditor::ApplyDec(typed, b);
}

QString MessageFor(Field field)
{
    return field == Field::Hex ? ThresholdEditor::InvalidHexMessage : ThresholdEditor::OutOfRangeMessage;
}

class ThresholdEditorTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(ThresholdEditorTest, SetsTheByteAndBothFields)
{
    const EditCase& c = GetParam();
    uint8_t b = c.old;
    const ThresholdEditOutcome outcome = Apply(c.field, c.typed, b);

    EXPECT_EQ(outcome.accepted, c.accepted);
    EXPECT_EQ(b, c.stored);
    EXPECT_EQ(outcome.value, c.stored);
    EXPECT_EQ(outcome.hexText, c.hexText);
    EXPECT_EQ(outcome.decText, c.decText);
    EXPECT_EQ(outcome.error, c.accepted ? QString() : MessageFor(c.field));
}

TEST_P(ThresholdEditorTest, ApplyingAgainOnLeavingTheFieldGivesTheSameResult)
{
    // Enter applies the field; the later loss of focus applies what the
    // field then shows, silently and to the same effect.
    const EditCase& c = GetParam();
    uint8_t b = c.old;
    const ThresholdEditOutcome onEnter = Apply(c.field, c.typed, b);
    const QString shown = c.field == Field::Hex ? onEnter.hexText : onEnter.decText;
    const ThresholdEditOutcome onExit = Apply(c.field, shown, b);

    EXPECT_TRUE(onExit.accepted);
    EXPECT_EQ(b, c.stored);
    EXPECT_EQ(onExit.hexText, onEnter.hexText);
    EXPECT_EQ(onExit.decText, onEnter.decText);
    EXPECT_TRUE(onExit.error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ThresholdEditorTest,
    ::testing::Values(EditCase{"HexOneDigit", Field::Hex, "f", 0x16, true, 0x0F, "0FH", "15"},
                      EditCase{"HexNormalised", Field::Hex, "7h", 0x16, true, 0x07, "07H", "7"},
                      EditCase{"HexMinusOne", Field::Hex, "FFH", 0x16, true, 0xFF, "FFH", "-1"},
                      EditCase{"HexLowest", Field::Hex, "80", 0x16, true, 0x80, "80H", "-128"},
                      EditCase{"HexMinusTen", Field::Hex, "f6", 0x00, true, 0xF6, "F6H", "-10"},
                      EditCase{"HexSuffixOnly", Field::Hex, "H", 0x16, false, 0x16, "16H", "22"},
                      EditCase{"HexBadDigit", Field::Hex, "1G", 0x16, false, 0x16, "16H", "22"},
                      EditCase{"HexThreeDigits", Field::Hex, "123", 0xF6, false, 0xF6, "F6H", "-10"},
                      EditCase{"HexDoubleSuffix", Field::Hex, "12HH", 0x16, false, 0x16, "16H", "22"},
                      EditCase{"HexEmpty", Field::Hex, "", 0x16, false, 0x16, "16H", "22"},
                      EditCase{"DecPlain", Field::Dec, "25", 0x16, true, 0x19, "19H", "25"},
                      EditCase{"DecLowest", Field::Dec, "-128", 0x16, true, 0x80, "80H", "-128"},
                      EditCase{"DecHexKeptAsTyped", Field::Dec, "$7F", 0x16, true, 0x7F, "7FH", "$7F"},
                      EditCase{"DecLeadingSpaceKept", Field::Dec, " 5", 0x16, true, 0x05, "05H", " 5"},
                      EditCase{"DecPlusKept", Field::Dec, "+007", 0x16, true, 0x07, "07H", "+007"},
                      EditCase{"DecTrailingSpace", Field::Dec, "5 ", 0x16, false, 0x16, "16H", "22"},
                      EditCase{"DecAboveTop", Field::Dec, "128", 0xF6, false, 0xF6, "F6H", "-10"},
                      EditCase{"DecLetters", Field::Dec, "abc", 0x16, false, 0x16, "16H", "22"},
                      EditCase{"DecWrapping", Field::Dec, "4294967297", 0x16, false, 0x16, "16H", "22"},
                      EditCase{"DecEmpty", Field::Dec, "", 0x16, false, 0x16, "16H", "22"}),
    [](const auto& info) { return std::string(info.param.name); });

// Escape shows the stored byte again in the field's own form.
TEST(ThresholdEditorRestore, ShowsTheStoredValueAgain)
{
    EXPECT_EQ(ByteDisplay::Hex(0xF6), "F6H");
    EXPECT_EQ(ByteDisplay::Decimal(0xF6), "-10");
    EXPECT_EQ(ByteDisplay::Hex(0x05), "05H");
    EXPECT_EQ(ByteDisplay::Decimal(0x05), "5");
}

struct KeyCase {
    char16_t key;
    ThresholdEditor::KeyAction action;
};

class ThresholdEditorKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ThresholdEditorKeyTest, OnlyEnterAndEscapeAreHandled)
{
    EXPECT_EQ(ThresholdEditor::ActionForKey(QChar(GetParam().key)), GetParam().action);
}

INSTANTIATE_TEST_SUITE_P(Keys, ThresholdEditorKeyTest,
                         ::testing::Values(KeyCase{u'\r', ThresholdEditor::KeyAction::Apply},
                                           KeyCase{u'\x1b', ThresholdEditor::KeyAction::Restore},
                                           KeyCase{u'\n', ThresholdEditor::KeyAction::None},
                                           KeyCase{u'\t', ThresholdEditor::KeyAction::None},
                                           KeyCase{u'5', ThresholdEditor::KeyAction::None}));

}  // namespace

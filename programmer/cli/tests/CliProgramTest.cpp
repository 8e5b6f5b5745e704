#include "CliProgram.h"

#include "ChipCommands.h"
#include "EmulatedLibrary.h"
#include "ProgrammerSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using comvirt::ChipMemory;
using comvirt::TrafficEvent;

constexpr ChipMemory ActiveHigh{25, 18, ChipCommands::StatusPOL};
// A chip that starts as a thermostat: it does not answer until the mode
// recovery brings it back.
constexpr ChipMemory ThermostatMode{30, 20, ChipCommands::StatusPOL | ChipCommands::StatusTR};
constexpr uint8_t Thermostat = ChipCommands::StatusTR;
constexpr uint8_t High = ChipCommands::StatusPOL;

const std::string Question = ProgrammerSession::ThermostatQuestion.toStdString() + " [y/N] ";

// tervalo-cli run in-process over the emulated ports: COM1 and COM2 with a
// chip, COM3 an adapter without one, COM4 nothing plugged in.
struct CliFixture {
    EmulatedLibrary library;
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;

    CliFixture()
    {
        library.ports.Chip(1).Memory() = ActiveHigh;
        library.ports.Chip(2).Memory() = ActiveHigh;
        library.ports.Setup(3).chipPresent = false;
        library.ports.Setup(4).adapterPresent = false;
    }

    // typed: what the user types; terminal: whether standard input is one.
    int Run(const QStringList& arguments, bool terminal = false, const std::string& typed = {})
    {
        in.str(typed);
        in.clear();
        out.str({});
        err.str({});
        CliProgram program({library.adapter, library.clock, in, out, err, terminal});
        return program.Run(arguments);
    }

    QJsonObject JsonOut() const { return QJsonDocument::fromJson(QByteArray::fromStdString(out.str())).object(); }

    bool SentAnything() const
    {
        for (const TrafficEvent& e : library.ports.Traffic()) {
            if (e.kind == TrafficEvent::Kind::Tx || e.kind == TrafficEvent::Kind::Open)
                return true;
        }
        return false;
    }
};

TEST(CliProgramTexts, HelpAndVersionOfEveryCommandGoToStandardOutput)
{
    const std::vector<QStringList> lines = {{"--help"},
                                            {"-h"},
                                            {"--version"},
                                            {"ports", "--help"},
                                            {"read", "--help"},
                                            {"program", "--help"},
                                            {"one-wire", "--help"},
                                            {"measure", "--help"},
                                            {"ports", "--version"},
                                            {"read", "--version"},
                                            {"program", "--version"},
                                            {"one-wire", "--version"},
                                            {"measure", "--version"}};
    for (const QStringList& line : lines) {
        SCOPED_TRACE(line.join(u' ').toStdString());
        CliFixture f;
        EXPECT_EQ(f.Run(line), 0);
        EXPECT_EQ(f.err.str(), "");
        const std::string expected = line.back() == "--version"
                                         ? std::string("tervalo-cli ") + TERVALO_PROJECT_VERSION + "\n"
                                         : "Usage: tervalo-cli " + (line.size() > 1 ? line.front().toStdString() : "");
        EXPECT_EQ(f.out.str().substr(0, expected.size()), expected);
        EXPECT_FALSE(f.SentAnything());
    }
}

struct UsageCase {
    const char* name;
    QStringList arguments;
    std::string firstLine;
    std::string hint;  // the lines after the first
};

class CliProgramUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliProgramUsageTest, GoesToStandardErrorWithStatusTwoAndTouchesNothing)
{
    CliFixture f;
    EXPECT_EQ(f.Run(GetParam().arguments), 2);
    EXPECT_EQ(f.out.str(), "");
    EXPECT_EQ(f.err.str(), GetParam().firstLine + "\n" + GetParam().hint + "\n");
    EXPECT_FALSE(f.SentAnything());
    EXPECT_EQ(f.library.ports.Chip(1).Memory(), ActiveHigh);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CliProgramUsageTest,
    ::testing::Values(
        UsageCase{"NoCommand",
                  {},
                  "tervalo-cli: no command given",
                  "usage: tervalo-cli COMMAND [OPTIONS]\nTry 'tervalo-cli --help' for more information."},
        UsageCase{"UnknownOption",
                  {"measure", "--port", "COM1", "--bogus"},
                  "tervalo-cli measure: unknown option '--bogus'",
                  "usage: tervalo-cli measure --port COMn [--log FILE] [--count N] [--json]\nTry 'tervalo-cli measure "
                  "--help' for more information."},
        UsageCase{"BadPort",
                  {"read", "--port", "COM9"},
                  "tervalo-cli read: --port takes COM1, COM2, COM3 or COM4, not \"COM9\"",
                  "usage: tervalo-cli read --port COMn [--json]\nTry 'tervalo-cli read --help' for more information."},
        UsageCase{"BadValue",
                  {"program", "--port", "COM1", "--th", "200", "--tl", "0", "--yes"},
                  "tervalo-cli program: --th \"200\": Value must be between -128 and +127",
                  "usage: tervalo-cli program --port COMn --th T --tl T [--yes] [--json]\nTry 'tervalo-cli program "
                  "--help' for more information."},
        // Nobody to ask: nothing is written, the port is not even opened.
        UsageCase{"ProgramWithoutAnyoneToAsk",
                  {"program", "--port", "COM1", "--th", "30", "--tl", "20"},
                  "tervalo-cli program: standard input is not a terminal: add --yes to write to the chip without a "
                  "question",
                  "usage: tervalo-cli program --port COMn --th T --tl T [--yes] [--json]\nTry 'tervalo-cli program "
                  "--help' for more information."},
        UsageCase{"OneWireWithoutAnyoneToAsk",
                  {"one-wire", "--port", "COM1"},
                  "tervalo-cli one-wire: standard input is not a terminal: add --yes to write to the chip without a "
                  "question",
                  "usage: tervalo-cli one-wire --port COMn [--yes] [--json]\nTry 'tervalo-cli one-wire --help' for "
                  "more information."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliProgramRead, PrintsTheThresholdsInUserOrderWithPolarityAndStartUp)
{
    CliFixture f;
    EXPECT_EQ(f.Run({"read", "--port", "COM1"}), 0);
    EXPECT_EQ(f.out.str(),
              "Port      COM1\n"
              "TH        25 \u00B0C  19H  the output goes high here\n"
              "TL        18 \u00B0C  12H  the output goes low here\n"
              "Polarity  output active high\n"
              "Start-up  1-Wire\n"
              "Status    02H\n");
    EXPECT_EQ(f.err.str(), "");
    // Released: another program may have it now.
    EXPECT_TRUE(f.library.adapter.AccessCOM("COM1"));
}

struct ChipCase {
    const char* name;
    ChipMemory memory;
    int th;  // user order, degrees
    int tl;
    const char* polarity;
};

class CliProgramReadJsonTest : public ::testing::TestWithParam<ChipCase> {};

TEST_P(CliProgramReadJsonTest, GivesTheChipForScripts)
{
    CliFixture f;
    f.library.ports.Chip(2).Memory() = GetParam().memory;
    EXPECT_EQ(f.Run({"read", "--port", "COM2", "--json"}), 0);
    const QJsonObject json = f.JsonOut();
    EXPECT_EQ(json["port"].toString(), "COM2");
    EXPECT_EQ(json["th"].toInt(), GetParam().th);
    EXPECT_EQ(json["tl"].toInt(), GetParam().tl);
    EXPECT_EQ(json["thByte"].toInt(), static_cast<uint8_t>(GetParam().th));
    EXPECT_EQ(json["tlByte"].toInt(), static_cast<uint8_t>(GetParam().tl));
    EXPECT_EQ(json["status"].toInt(), GetParam().memory.status);
    EXPECT_EQ(json["polarity"].toString(), GetParam().polarity);
    EXPECT_EQ(json["startup"].toString(), "one-wire");
}

INSTANTIATE_TEST_SUITE_P(Chips, CliProgramReadJsonTest,
                         ::testing::Values(ChipCase{"ActiveHigh", ActiveHigh, 25, 18, "high"},
                                           // Active low: the chip's TH register holds the goes-low point.
                                           ChipCase{"ActiveLow", {25, 18, 0}, 18, 25, "low"},
                                           ChipCase{"BelowZero", {0xF6, 0x80, High}, -10, -128, "high"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    QStringList arguments;
    std::string error;  // standard error, whole
};

class CliProgramFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CliProgramFailureTest, SaysWhyWithStatusOne)
{
    CliFixture f;
    f.library.ports.Setup(2).heldElsewhere = true;
    f.library.ports.Chip(1).Memory() = ThermostatMode;
    EXPECT_EQ(f.Run(GetParam().arguments), 1);
    EXPECT_EQ(f.out.str(), "");
    EXPECT_EQ(f.err.str(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, CliProgramFailureTest,
    ::testing::Values(
        FailureCase{"NoChip", {"read", "--port", "COM3"}, "tervalo-cli read: Device is not found on COM3.\n"},
        FailureCase{"NoAdapter", {"read", "--port=COM4", "--json"}, "tervalo-cli read: Device is not found on COM4.\n"},
        // A chip running as a thermostat does not answer a read.
        FailureCase{
            "ThermostatRunning", {"read", "--port", "COM1"}, "tervalo-cli read: Device is not found on COM1.\n"},
        FailureCase{"Held",
                    {"read", "--port", "COM2"},
                    "tervalo-cli read: Port COM2 is not available.\n  virtual:COM2: held by another program.\n"},
        FailureCase{"HeldForProgram",
                    {"program", "--port", "COM2", "--th", "1", "--tl", "0", "--yes"},
                    "tervalo-cli program: Port COM2 is not available.\n  virtual:COM2: held by another program.\n"},
        FailureCase{"ProgramNoChip",
                    {"program", "--port", "COM3", "--th", "1", "--tl", "0", "--yes"},
                    "tervalo-cli program: Device is not found on COM3.\n"},
        FailureCase{"OneWireNoChip",
                    {"one-wire", "--port", "COM4", "--yes"},
                    "tervalo-cli one-wire: Device is not found on COM4.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliProgramRead, APortWithNoDeviceSaysSo)
{
    CliFixture f;
    f.library.ports.Setup(4).exists = false;
    EXPECT_EQ(f.Run({"read", "--port", "COM4"}), 1);
    EXPECT_EQ(f.err.str(),
              "tervalo-cli read: Port COM4 is not available.\n"
              "  virtual:COM4: no such device (is the adapter plugged in?).\n");
}

TEST(CliProgramRead, ASlowAdapterIsNamed)
{
    CliFixture f;
    f.library.ports.SetEchoDelay(16);
    EXPECT_EQ(f.Run({"read", "--port", "COM1"}), 1);
    const std::string err = f.err.str();
    EXPECT_EQ(err.substr(0, err.find('\n')), "tervalo-cli read: Device is not found on COM1.");
    EXPECT_NE(err.find("\n  The adapter answers too slowly"), std::string::npos) << err;
}

struct ProgramCase {
    const char* name;
    ChipMemory before;
    const char* th;
    const char* tl;
    ChipMemory after;
};

class CliProgramProgramTest : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(CliProgramProgramTest, WritesAsTheWindowsThermostatDoes)
{
    CliFixture f;
    f.library.ports.Chip(1).Memory() = GetParam().before;
    EXPECT_EQ(f.Run({"program", "--port", "COM1", "--th", GetParam().th, "--tl", GetParam().tl, "--yes", "--json"}), 0)
        << f.err.str();
    EXPECT_EQ(f.library.ports.Chip(1).Memory(), GetParam().after);
    EXPECT_EQ(f.err.str(), "");
    // What the read-back found, in user order.
    const QJsonObject json = f.JsonOut();
    const auto th = static_cast<uint8_t>(json["thByte"].toInt());
    const auto tl = static_cast<uint8_t>(json["tlByte"].toInt());
    const bool activeLow = (GetParam().after.status & High) == 0;
    EXPECT_EQ(th, activeLow ? GetParam().after.tl : GetParam().after.th);
    EXPECT_EQ(tl, activeLow ? GetParam().after.th : GetParam().after.tl);
    EXPECT_EQ(json["startup"].toString(), "thermostat");
}

INSTANTIATE_TEST_SUITE_P(
    Values, CliProgramProgramTest,
    ::testing::Values(ProgramCase{"ActiveHigh", ActiveHigh, "30", "20", {30, 20, High | Thermostat}},
                      // TH below TL: active low, the registers swapped.
                      ProgramCase{"ActiveLow", ActiveHigh, "18", "25", {25, 18, Thermostat}},
                      ProgramCase{"HexAndBelowZero", ActiveHigh, "ECH", "-10", {0xF6, 0xEC, Thermostat}},
                      // Not answering at the open: brought back, shown, then
                      // written, as the window's user would do in two steps.
                      ProgramCase{"RunningAsThermostat", ThermostatMode, "22", "21", {22, 21, High | Thermostat}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliProgramProgram, AsksOnceOnATerminal)
{
    for (const ChipMemory before : {ActiveHigh, ThermostatMode}) {
        CliFixture f;
        f.library.ports.Chip(1).Memory() = before;
        EXPECT_EQ(f.Run({"program", "--port", "COM1", "--th", "22", "--tl", "-1"}, true, "y\n"), 0) << f.err.str();
        EXPECT_EQ(f.library.ports.Chip(1).Memory(), (ChipMemory{22, 0xFF, High | Thermostat}));
        EXPECT_EQ(f.err.str(),
                  "tervalo-cli program: to be written on COM1: TH 22 \u00B0C (16H), TL -1 \u00B0C (FFH).\n" + Question);
    }
}

TEST(CliProgramProgram, AnythingButYesWritesNothing)
{
    for (const std::string typed : {"n\n", "\n", "", "yess\n", "ja\n"}) {
        SCOPED_TRACE(typed);
        CliFixture f;
        EXPECT_EQ(f.Run({"program", "--port", "COM1", "--th", "22", "--tl", "21"}, true, typed), 1);
        EXPECT_EQ(f.library.ports.Chip(1).Memory(), ActiveHigh);
        EXPECT_EQ(f.out.str(), "");
        // The terminal echoes the answer's line end; at the end of the input
        // the line is ended here.
        EXPECT_EQ(f.err.str(), "tervalo-cli program: to be written on COM1: TH 22 \u00B0C (16H), TL 21 \u00B0C (15H).\n"
                                   + Question + (typed.empty() ? "\n" : "")
                                   + "tervalo-cli program: nothing was written.\n");
    }
}

TEST(CliProgramOneWire, BringsAThermostatBackKeepingItsPolarity)
{
    CliFixture f;
    f.library.ports.Chip(1).Memory() = ThermostatMode;
    EXPECT_EQ(f.Run({"one-wire", "--port", "COM1", "--json"}, true, "Yes\n"), 0) << f.err.str();
    EXPECT_EQ(f.library.ports.Chip(1).Memory(), (ChipMemory{30, 20, High}));
    EXPECT_EQ(f.err.str(), ProgrammerSession::OneWireQuestion.toStdString() + " [y/N] ");
    const QJsonObject json = f.JsonOut();
    EXPECT_EQ(json["startup"].toString(), "one-wire");
    EXPECT_EQ(json["polarity"].toString(), "high");
    EXPECT_EQ(json["th"].toInt(), 30);

    // Now it answers a read, as after the window's 1-Wire.
    EXPECT_EQ(f.Run({"read", "--port", "COM1"}), 0);
}

TEST(CliProgramOneWire, NoWritesNothing)
{
    CliFixture f;
    f.library.ports.Chip(1).Memory() = ThermostatMode;
    EXPECT_EQ(f.Run({"one-wire", "--port", "COM1"}, true, "no\n"), 1);
    EXPECT_EQ(f.library.ports.Chip(1).Memory(), ThermostatMode);
}

TEST(CliProgramPorts, SaysWhatStandsBehindEachPort)
{
    CliFixture f;
    f.library.ports.Setup(2).heldElsewhere = true;
    f.library.ports.Setup(4).exists = false;
    EXPECT_EQ(f.Run({"ports"}), 0);
    EXPECT_EQ(f.out.str(),
              "COM1  virtual:COM1  free\n"
              "COM2  virtual:COM2  held by another program\n"
              "COM3  virtual:COM3  free\n"
              "COM4  virtual:COM4  unusable: no device\n");
    // Checking never opens a port.
    EXPECT_FALSE(f.SentAnything());

    EXPECT_EQ(f.Run({"ports", "--json"}), 0);
    const QJsonArray ports = QJsonDocument::fromJson(QByteArray::fromStdString(f.out.str())).array();
    ASSERT_EQ(ports.size(), 4);
    const QJsonObject held = ports[1].toObject();
    EXPECT_EQ(held["port"].toString(), "COM2");
    EXPECT_EQ(held["state"].toString(), "held");
    EXPECT_EQ(held["device"].toString(), "virtual:COM2");
    EXPECT_FALSE(held.contains("pid"));
    const QJsonObject gone = ports[3].toObject();
    EXPECT_EQ(gone["state"].toString(), "unusable");
    EXPECT_EQ(gone["reason"].toString(), "no device");
    EXPECT_EQ(gone["errno"].toInt(), ENOENT);
    EXPECT_EQ(ports[0].toObject()["state"].toString(), "free");
}

TEST(CliProgramPorts, AnOlderLibraryTellsOnlyFreeOrNot)
{
    CliFixture f;
    f.library.ports.Setup(2).heldElsewhere = true;
    f.library.ports.Setup(4).exists = false;
    f.library.adapter.silent = true;
    EXPECT_EQ(f.Run({"ports"}), 0);
    EXPECT_EQ(f.out.str(), "COM1  free\nCOM2  unavailable\nCOM3  free\nCOM4  unavailable\n");

    EXPECT_EQ(f.Run({"ports", "--json"}), 0);
    const QJsonArray ports = QJsonDocument::fromJson(QByteArray::fromStdString(f.out.str())).array();
    ASSERT_EQ(ports.size(), 4);
    EXPECT_EQ(ports[1].toObject(), (QJsonObject{{"port", "COM2"}, {"state", "unavailable"}}));

    // And a port that cannot be had is still refused, with no reason to give.
    EXPECT_EQ(f.Run({"read", "--port", "COM2"}), 1);
    EXPECT_EQ(f.err.str(), "tervalo-cli read: Port COM2 is not available.\n");
}

}  // namespace

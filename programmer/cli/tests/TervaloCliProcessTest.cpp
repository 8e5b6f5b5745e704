// tervalo-cli from outside, over the virtual serial library: what each
// command leaves in the chip's memory, its output streams and exit status.
// The chip is powered up afresh by every run, as a real one is when a
// program opens its port.

#include "CliProcessFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Result = ChildProcess::Result;

class TervaloCliProcessTest : public CliProcessFixture {};

TEST_F(TervaloCliProcessTest, HelpAndVersionOfEveryCommandOnStandardOutput)
{
    for (const char* command : {"ports", "read", "program", "one-wire", "measure"}) {
        SCOPED_TRACE(command);
        const Result help = Run({command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_EQ(help.out.rfind(std::string("Usage: tervalo-cli ") + command, 0), 0U) << help.out;

        const Result version = Run({command, "--version"});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.err, "");
        EXPECT_EQ(version.out, std::string("tervalo-cli ") + TERVALO_PROJECT_VERSION + "\n");
    }
    const Result overview = Run({"--help"});
    EXPECT_EQ(overview.status, 0);
    EXPECT_NE(overview.out.find("measure --port COMn"), std::string::npos);
}

TEST_F(TervaloCliProcessTest, UsageErrorsOnStandardErrorWithStatusTwo)
{
    Write(ChipFile(1), ChipText(25, 18, 2));
    for (const std::vector<std::string>& line :
         std::vector<std::vector<std::string>>{{},
                                               {"read"},
                                               {"read", "--port", "COM9"},
                                               {"program", "--port", "COM1", "--th", "300", "--tl", "1", "--yes"},
                                               {"program", "--port", "COM1", "--th", "30", "--tl", "20"},
                                               {"measure", "--port", "COM1", "--count", "none"}}) {
        const Result run = Run(line, "y\n");
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Try 'tervalo-cli"), std::string::npos) << run.err;
    }
    EXPECT_EQ(Read(ChipFile(1)), ChipText(25, 18, 2));
}

TEST_F(TervaloCliProcessTest, ProgramReadAndOneWireLeaveTheChipAsTheWindowWould)
{
    Write(ChipFile(1), ChipText(25, 18, 2));

    const Result program = Run({"program", "--port", "COM1", "--th", "30", "--tl", "20", "--yes"});
    EXPECT_EQ(program.status, 0) << program.err;
    EXPECT_EQ(Read(ChipFile(1)), ChipText(30, 20, 6));
    EXPECT_NE(program.out.find("Start-up  thermostat\n"), std::string::npos) << program.out;

    // Powered up again by the next run, it starts as a thermostat and does not
    // answer.
    const Result read = Run({"read", "--port", "COM1"});
    EXPECT_EQ(read.status, 1);
    EXPECT_EQ(read.out, "");
    EXPECT_EQ(read.err, "tervalo-cli read: Device is not found on COM1.\n");

    // Program brings it back first; active low puts the registers the other
    // way round.
    const Result again = Run({"program", "--port", "COM1", "--th", "-5", "--tl", "0AH", "--yes"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Read(ChipFile(1)), ChipText(10, 251, 4));

    const Result oneWire = Run({"one-wire", "--port", "COM1", "--yes"});
    EXPECT_EQ(oneWire.status, 0) << oneWire.err;
    EXPECT_EQ(Read(ChipFile(1)), ChipText(10, 251, 0));

    const Result json = Run({"read", "--port", "COM1", "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    const QJsonObject chip = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    EXPECT_EQ(chip["th"].toInt(), -5);
    EXPECT_EQ(chip["tl"].toInt(), 10);
    EXPECT_EQ(chip["polarity"].toString(), "low");
    EXPECT_EQ(chip["startup"].toString(), "one-wire");
}

TEST_F(TervaloCliProcessTest, NoWriteWithoutAYes)
{
    Write(ChipFile(1), ChipText(25, 18, 2));
    for (const char* command : {"program", "one-wire"}) {
        std::vector<std::string> line = {command, "--port", "COM1"};
        if (std::string(command) == "program")
            line.insert(line.end(), {"--th", "30", "--tl", "20"});
        const Result run = Run(line, "y\n");
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("standard input is not a terminal: add --yes"), std::string::npos) << run.err;
    }
    EXPECT_EQ(Read(ChipFile(1)), ChipText(25, 18, 2));
}

TEST_F(TervaloCliProcessTest, PortsSaysWhatStandsBehindEachName)
{
    Write(Ports() / "ports.conf", "COM2=busy\nCOM3=nochip\nCOM4=absent\n");
    const Result run = Run({"ports"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string dir = Ports().string();
    EXPECT_EQ(run.out, "COM1  " + dir + "/COM1  free\n" + "COM2  " + dir + "/COM2  held by another program\n" + "COM3  "
                           + dir + "/COM3  free\n" + "COM4  " + dir + "/COM4  unusable: no device\n");

    const Result json = Run({"ports", "--json"});
    const QJsonArray ports = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).array();
    ASSERT_EQ(ports.size(), 4);
    EXPECT_EQ(ports[3].toObject()["state"].toString(), "unusable");
    EXPECT_EQ(ports[3].toObject()["device"].toString(), QString::fromStdString(dir + "/COM4"));
}

TEST_F(TervaloCliProcessTest, APortHeldByAnotherRunIsNamedWithItsProcess)
{
    Write(Ports() / "ports.conf", "COM1=chip temp=23\n");
    ChildProcess measuring(Cli({"measure", "--port", "COM1", "--log", "room.txt"}));
    // The reading comes once the port is held.
    ASSERT_TRUE(measuring.WaitForLines(1, 20s)) << measuring.Out();

    const std::string holder = "held by process " + std::to_string(measuring.Pid());
    const Result ports = Run({"ports"});
    EXPECT_NE(ports.out.find("/COM1  " + holder + "\n"), std::string::npos) << ports.out;
    const Result read = Run({"read", "--port", "COM1"});
    EXPECT_EQ(read.status, 1);
    EXPECT_EQ(read.err, "tervalo-cli read: Port COM1 is not available.\n  " + (Ports() / "COM1").string() + ": "
                            + holder + ".\n");

    measuring.Signal(SIGTERM);
    const Result stopped = measuring.Wait(10s);
    EXPECT_EQ(stopped.status, 0) << stopped.err;
    EXPECT_NE(Run({"ports"}).out.find("/COM1  free\n"), std::string::npos);
}

TEST_F(TervaloCliProcessTest, MeasureWithoutAChipOrAWritableLogEndsAtOnce)
{
    Write(Ports() / "ports.conf", "COM3=nochip\n");
    Write(ChipFile(1), ChipText(25, 18, 2));
    const auto start = std::chrono::steady_clock::now();

    const Result noChip = Run({"measure", "--port", "COM3"});
    EXPECT_EQ(noChip.status, 1);
    EXPECT_EQ(noChip.out, "");
    EXPECT_NE(noChip.err.find("tervalo-cli measure: Device is not found on COM3.\n"), std::string::npos) << noChip.err;

    const std::string log = (Work() / "missing" / "room.txt").string();
    const Result noLog = Run({"measure", "--port", "COM1", "--log", log});
    EXPECT_EQ(noLog.status, 1);
    EXPECT_EQ(noLog.err, "tervalo-cli measure: cannot write the log \"" + log + "\": No such file or directory\n");
    // Refused before the port was touched.
    EXPECT_EQ(Read(ChipFile(1)), ChipText(25, 18, 2));
    EXPECT_FALSE(std::filesystem::exists(Work() / "missing"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

}  // namespace

#include "PortMap.h"

#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using comapi32::PortMap;

namespace {

struct NameRow {
    const char* name;
    int port;
};

class PortNumberTest : public testing::TestWithParam<NameRow> {};

TEST_P(PortNumberTest, OnlyComOneToFourArePorts)
{
    EXPECT_EQ(PortMap::PortNumber(GetParam().name), GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(Names, PortNumberTest,
                         testing::Values(NameRow{"COM1", 1}, NameRow{"COM2", 2}, NameRow{"COM3", 3},
                                         NameRow{"COM4", 4}, NameRow{nullptr, 0}, NameRow{"", 0},
                                         NameRow{"COM", 0}, NameRow{"COM0", 0}, NameRow{"COM5", 0},
                                         NameRow{"COM12", 0}, NameRow{"COM1 ", 0}, NameRow{"com1", 0},
                                         NameRow{"LPT1", 0}, NameRow{"XCOM1", 0}));

struct LineRow {
    std::string line;
    int port;
    std::string device;
};

class ParseLineTest : public testing::TestWithParam<LineRow> {};

TEST_P(ParseLineTest, ReadsPortAndDevice)
{
    const PortMap::Entry entry = PortMap::ParseLine(GetParam().line);
    EXPECT_EQ(entry.port, GetParam().port);
    EXPECT_EQ(entry.device, GetParam().device);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ParseLineTest,
    testing::Values(LineRow{"COM1=/dev/ttyUSB0", 1, "/dev/ttyUSB0"},
                    LineRow{"  COM4 =\t/dev/serial/by-id/usb-Adapter_1234-if00-port0  \r", 4,
                            "/dev/serial/by-id/usb-Adapter_1234-if00-port0"},
                    LineRow{"COM2=/dev/odd name", 2, "/dev/odd name"},  // spaces inside a path stay
                    LineRow{"# COM1=/dev/ttyUSB0", 0, ""}, LineRow{"", 0, ""}, LineRow{"   ", 0, ""},
                    LineRow{"COM1", 0, ""}, LineRow{"COM1=", 0, ""}, LineRow{"COM1=ttyUSB0", 0, ""},
                    LineRow{"COM5=/dev/ttyUSB0", 0, ""}, LineRow{"COM12=/dev/ttyUSB0", 0, ""},
                    LineRow{"LPT1=/dev/lp0", 0, ""}, LineRow{"=/dev/ttyUSB0", 0, ""}));

class DevicePathTest : public testing::Test {
protected:
    ScratchDir dir_;
};

TEST_F(DevicePathTest, WithoutMapFilesPortsAreTheFirstFourUarts)
{
    const std::vector<std::string> files = {dir_.File("missing.conf")};
    for (int port = PortMap::FirstPort; port <= PortMap::LastPort; ++port)
        EXPECT_EQ(PortMap::DevicePath(port, files), "/dev/ttyS" + std::to_string(port - 1));
}

TEST_F(DevicePathTest, LaterFileOverridesEarlierPortByPort)
{
    const std::string system = dir_.Write("system.conf",
                                          "# site defaults\n"
                                          "COM1=/dev/ttyUSB0\n"
                                          "COM2=/dev/ttyUSB1\n");
    const std::string user = dir_.Write("user.conf",
                                        "\n"
                                        "COM2=/dev/ttyACM0\n"
                                        "bogus line\n"
                                        "COM3=relative/path\n"
                                        "COM4=/dev/first\n"
                                        "COM4=/dev/second\n");
    const std::vector<std::string> files = {system, user};
    EXPECT_EQ(PortMap::DevicePath(1, files), "/dev/ttyUSB0");
    EXPECT_EQ(PortMap::DevicePath(2, files), "/dev/ttyACM0");
    EXPECT_EQ(PortMap::DevicePath(3, files), "/dev/ttyS2");
    EXPECT_EQ(PortMap::DevicePath(4, files), "/dev/second");
}

TEST_F(DevicePathTest, EditTakesEffectAtNextLookUp)
{
    const std::string file = dir_.Write("ports.conf", "COM1=/dev/ttyUSB0\n");
    EXPECT_EQ(PortMap::DevicePath(1, {file}), "/dev/ttyUSB0");
    dir_.Write("ports.conf", "COM1=/dev/ttyUSB7\n");
    EXPECT_EQ(PortMap::DevicePath(1, {file}), "/dev/ttyUSB7");
}

}  // namespace

#include "PortMap.h"

#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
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
                         testing::Values(NameRow{"COM1", 1}, NameRow{"COM2", 2}, NameRow{"COM3", 3}, NameRow{"COM4", 4},
                                         NameRow{nullptr, 0}, NameRow{"", 0}, NameRow{"COM", 0}, NameRow{"COM0", 0},
                                         NameRow{"COM5", 0}, NameRow{"COM12", 0}, NameRow{"COM1 ", 0},
                                         NameRow{"com1", 0}, NameRow{"LPT1", 0}, NameRow{"XCOM1", 0}));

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
                    LineRow{"LPT1=/dev/lp0", 0, ""}, LineRow{"=/dev/ttyUSB0", 0, ""},
                    LineRow{std::string("COM1=/dev/tty\0USB0", 18), 0, ""}));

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

// What stands where a map file is expected. Only a regular file of sane
// size is read; anything else counts as no map, and nothing of it may block
// or grow with its size.
enum class MapFile {
    Fifo,
    DevZero,
    Directory,
    JustOverLimit,
    AtLimit,
    LongLineThenMapping,
    LongMapping,
    NoFinalNewline,
    Unreadable
};

struct MapFileRow {
    const char* label;
    MapFile kind;
    const char* com1;  // what COM1 maps to
};

class MapFileTest : public testing::TestWithParam<MapFileRow> {
protected:
    // 64 KiB: the size a map file may have.
    static constexpr std::size_t Limit = 64 * 1024;
    static constexpr std::size_t LongLine = 5000;

    std::string Make()
    {
        const std::string path = dir_.File("ports.conf");
        const std::string mapping = "COM1=/dev/mapped\n";
        switch (GetParam().kind) {
        case MapFile::Fifo:
            mkfifo(path.c_str(), 0600);
            break;
        case MapFile::DevZero:
            std::filesystem::create_symlink("/dev/zero", path);
            break;
        case MapFile::Directory:
            std::filesystem::create_directory(path);
            break;
        case MapFile::JustOverLimit:
            dir_.Write("ports.conf", mapping + Padding(Limit + 1 - mapping.size()));
            break;
        case MapFile::AtLimit:
            dir_.Write("ports.conf", mapping + Padding(Limit - mapping.size()));
            break;
        case MapFile::LongLineThenMapping:
            dir_.Write("ports.conf", "# " + std::string(LongLine, 'x') + "\n" + mapping);
            break;
        case MapFile::LongMapping:
            dir_.Write("ports.conf", "COM1=/dev/" + std::string(LongLine, 'y') + "\nCOM2=/dev/other\n");
            break;
        case MapFile::NoFinalNewline:
            dir_.Write("ports.conf", "COM1=/dev/mapped");
            break;
        case MapFile::Unreadable:
            dir_.Write("ports.conf", mapping);
            std::filesystem::permissions(path, std::filesystem::perms::none);
            break;
        }
        return path;
    }

    // Comment lines of this many bytes in all.
    static std::string Padding(std::size_t bytes)
    {
        std::string text;
        while (text.size() < bytes) {
            const std::size_t line = std::min<std::size_t>(bytes - text.size(), 80);
            text += std::string(line - 1, '#') + "\n";
        }
        return text;
    }

    ScratchDir dir_;
};

TEST_P(MapFileTest, OnlyARegularFileOfSaneSizeIsRead)
{
    if (GetParam().kind == MapFile::Unreadable && geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    const std::string path = Make();
    EXPECT_EQ(PortMap::DevicePath(1, {path}), GetParam().com1);
}

INSTANTIATE_TEST_SUITE_P(Files, MapFileTest,
                         testing::Values(MapFileRow{"fifo", MapFile::Fifo, "/dev/ttyS0"},
                                         MapFileRow{"devZero", MapFile::DevZero, "/dev/ttyS0"},
                                         MapFileRow{"directory", MapFile::Directory, "/dev/ttyS0"},
                                         MapFileRow{"justOverLimit", MapFile::JustOverLimit, "/dev/ttyS0"},
                                         MapFileRow{"atLimit", MapFile::AtLimit, "/dev/mapped"},
                                         MapFileRow{"longLineThenMapping", MapFile::LongLineThenMapping, "/dev/mapped"},
                                         MapFileRow{"longMapping", MapFile::LongMapping, "/dev/ttyS0"},
                                         MapFileRow{"noFinalNewline", MapFile::NoFinalNewline, "/dev/mapped"},
                                         MapFileRow{"unreadable", MapFile::Unreadable, "/dev/ttyS0"}),
                         [](const testing::TestParamInfo<MapFileRow>& info) { return std::string(info.param.label); });

TEST_F(DevicePathTest, AnUnusableFileLeavesTheOthersInForce)
{
    const std::string system = dir_.Write("system.conf", "COM1=/dev/ttyUSB0\n");
    const std::string user = dir_.File("user.conf");
    ASSERT_EQ(mkfifo(user.c_str(), 0600), 0);
    EXPECT_EQ(PortMap::DevicePath(1, {system, user}), "/dev/ttyUSB0");
}

}  // namespace

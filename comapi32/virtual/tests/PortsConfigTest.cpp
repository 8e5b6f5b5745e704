#include "PortsConfig.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

using comvirt::PortsConfig;
using comvirt::PortSetup;

namespace {

const PortSetup Chip{};
const PortSetup NoChip{.chipPresent = false};
const PortSetup NoAdapter{.adapterPresent = false, .chipPresent = false};
const PortSetup Absent{.exists = false};
const PortSetup Busy{.heldElsewhere = true};
const PortSetup SlowChip{.echoDelayMs = 20};

TEST(PortsConfig, DefaultsWithoutAFile)
{
    TempDir dir;
    const PortsConfig config = PortsConfig::Load(dir / "ports.conf");
    const std::vector<PortSetup> expected = {Chip, Chip, NoChip, NoAdapter};
    for (int port = 1; port <= PortsConfig::PortCount; ++port) {
        EXPECT_EQ(config.At(port).setup, expected[static_cast<size_t>(port - 1)]) << port;
        EXPECT_EQ(config.At(port).fixedTemperature, std::nullopt) << port;
    }
}

TEST(PortsConfig, LinesChangeTheirPortOnly)
{
    struct Row {
        const char* text;
        int port;
        PortsConfig::Port expected;
    };
    const std::vector<Row> rows = {
        {"COM3=chip", 3, {Chip, std::nullopt}},
        {"COM1=nochip", 1, {NoChip, std::nullopt}},
        {"COM2=noadapter\n", 2, {NoAdapter, std::nullopt}},
        {"COM4=absent", 4, {Absent, std::nullopt}},
        {"COM1=busy", 1, {Busy, std::nullopt}},
        {"  COM2 = chip   temp=-5  # cold room\n", 2, {Chip, -5}},
        {"COM2=chip temp=21.5", 2, {Chip, 22}},
        {"COM1=nochip\nCOM1=chip temp=30\n", 1, {Chip, 30}},
        {"COM1=chip echo-delay=20", 1, {SlowChip, std::nullopt}},
        {"COM1=chip temp=3 echo-delay=20", 1, {SlowChip, 3}},
        {"COM1=nochip echo-delay=0", 1, {NoChip, std::nullopt}},
        {"COM3=chip echo-delay=60001", 3, {NoChip, std::nullopt}},
        {"COM3=chip echo-delay=-1", 3, {NoChip, std::nullopt}},
        {"COM3=chip echo-delay=2.5", 3, {NoChip, std::nullopt}},
        {"COM3=chip echo-delay=", 3, {NoChip, std::nullopt}},
        // Not understood: the port keeps its default.
        {"COM3=chip temp=200", 3, {NoChip, std::nullopt}},
        {"COM3=chip colour=red", 3, {NoChip, std::nullopt}},
        {"COM3=gone", 3, {NoChip, std::nullopt}},
        {"# COM3=chip", 3, {NoChip, std::nullopt}},
        {"COM5=chip\nCOM3", 3, {NoChip, std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const PortsConfig config = PortsConfig::Parse(row.text);
        EXPECT_EQ(config.At(row.port), row.expected);
        const PortsConfig defaults;
        for (int other = 1; other <= PortsConfig::PortCount; ++other) {
            if (other != row.port) {
                EXPECT_EQ(config.At(other), defaults.At(other)) << other;
            }
        }
    }
}

TEST(PortsConfig, LoadReadsTheFile)
{
    TempDir dir;
    std::ofstream(dir / "ports.conf") << "COM4=chip temp=0\n";
    EXPECT_EQ(PortsConfig::Load(dir / "ports.conf").At(4), (PortsConfig::Port{Chip, 0}));
}

// Only a regular file of sane size is read, line by line with a bound; what
// is not one leaves every port at its default and never blocks.
TEST(PortsConfig, LoadTakesOnlyARegularFileOfSaneSize)
{
    const std::string absent = "COM1=absent\n";
    struct Row {
        const char* label;
        std::function<void(const std::string& path)> make;
        PortSetup com1;
    };
    const std::vector<Row> rows = {
        {"fifo", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); }, Chip},
        {"devZero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }, Chip},
        {"directory", [](const std::string& path) { std::filesystem::create_directory(path); }, Chip},
        {"overSizeLimit",
         [&](const std::string& path) { std::ofstream(path) << absent << std::string(PortsConfig::FileLimit, '#'); },
         Chip},
        {"longLineFirst",
         [&](const std::string& path) {
             std::ofstream(path) << std::string(PortsConfig::LineLimit + 1, 'x') << '\n' << absent;
         },
         Absent},
        {"longLineIsTheSetting",
         [&](const std::string& path) {
             std::ofstream(path) << "COM1=absent" << std::string(PortsConfig::LineLimit, ' ') << "\n";
         },
         Chip},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        TempDir dir;
        row.make(dir / "ports.conf");
        const PortsConfig config = PortsConfig::Load(dir / "ports.conf");
        EXPECT_EQ(config.At(1).setup, row.com1);
        EXPECT_EQ(config.At(4).setup, NoAdapter) << "the other ports keep their defaults";
    }
}

}  // namespace

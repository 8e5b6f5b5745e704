#include "PortsConfig.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <vector>

using comvirt::PortsConfig;
using comvirt::PortSetup;

namespace {

const PortSetup Chip{};
const PortSetup NoChip{.chipPresent = false};
const PortSetup NoAdapter{.adapterPresent = false, .chipPresent = false};
const PortSetup Absent{.exists = false};
const PortSetup Busy{.heldElsewhere = true};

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

}  // namespace

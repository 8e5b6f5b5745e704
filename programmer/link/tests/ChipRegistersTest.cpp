#include "ChipRegisters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct StatusCase {
    const char* name;
    uint8_t status;
    bool activeHigh;
    bool thermostat;
};

class ChipRegistersStatus : public ::testing::TestWithParam<StatusCase> {};

// Each meaning rests on its own bit alone, whatever the others hold.
TEST_P(ChipRegistersStatus, ReadsPolarityAndStartUpFromTheirBits)
{
    const ChipRegisters registers{25, 18, GetParam().status};
    EXPECT_EQ(registers.OutputActiveHigh(), GetParam().activeHigh);
    EXPECT_EQ(registers.StartsAsThermostat(), GetParam().thermostat);
}

INSTANTIATE_TEST_SUITE_P(
    Bits, ChipRegistersStatus,
    ::testing::Values(StatusCase{"None", 0x00, false, false},
                      StatusCase{"Polarity", ChipCommands::StatusPOL, true, false},
                      StatusCase{"StartUp", ChipCommands::StatusTR, false, true},
                      StatusCase{"Both", ChipCommands::StatusPOL | ChipCommands::StatusTR, true, true},
                      StatusCase{"EveryOtherBit",
                                 static_cast<uint8_t>(~(ChipCommands::StatusPOL | ChipCommands::StatusTR)), false,
                                 false},
                      StatusCase{"EveryBit", 0xFF, true, true}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

}  // namespace

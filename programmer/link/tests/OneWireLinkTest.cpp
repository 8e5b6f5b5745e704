#include "OneWireLink.h"

#include "FakeClock.h"
#include "ScriptedAdapter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Echo = ScriptedAdapter::Echo;

struct LinkFixture {
    FakeClock clock;
    ScriptedAdapter adapter{clock};
    OneWireLink link{adapter, clock};
};

struct ResetCase {
    const char* name;
    std::optional<uint8_t> echo;
    bool present;
};

class OneWireResetTest : public ::testing::TestWithParam<ResetCase> {};

TEST_P(OneWireResetTest, PresenceIsJudgedFromTheEcho)
{
    LinkFixture f;
    // A reset before, with the opposite outcome.
    f.adapter.Script({Echo{GetParam().present ? 0xF0 : 0xE0, 0}});
    ASSERT_EQ(f.link.OneWireReset(), !GetParam().present);
    f.adapter.ClearCalls();
    f.adapter.Script({Echo{GetParam().echo, 0}});

    EXPECT_EQ(f.link.OneWireReset(), GetParam().present);
    EXPECT_EQ(f.link.ChipPresent(), GetParam().present);
    const std::vector<std::string> expected = {"mode 9600 8 0 0 1 0", "purge", "tx 240"};
    EXPECT_EQ(f.adapter.Calls(), expected);
}

INSTANTIATE_TEST_SUITE_P(Echoes, OneWireResetTest,
                         ::testing::Values(ResetCase{"NoChipEchoesResetByte", 0xF0, false},
                                           ResetCase{"PresencePulse", 0xE0, true},
                                           ResetCase{"SingleChangedBit", 0x70, true},
                                           ResetCase{"LineHeldLow", 0x00, true},
                                           ResetCase{"NoAdapter", std::nullopt, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OneWireResetTimeout, GivesUpOnlyAfterTheEchoDeadline)
{
    LinkFixture f;
    f.adapter.Script({Echo{std::nullopt, 0}});
    const uint32_t start = f.clock.Now();
    EXPECT_FALSE(f.link.OneWireReset());
    EXPECT_GT(f.clock.Now() - start, 50u);

    // An echo 50 ms late still counts; one 52 ms late does not.
    f.adapter.Script({Echo{0xE0, 50}});
    EXPECT_TRUE(f.link.OneWireReset());
    f.adapter.Script({Echo{0xE0, 52}});
    EXPECT_FALSE(f.link.OneWireReset());
}

TEST(OneWireResetTimeout, SurvivesTheTickCounterWrapping)
{
    FakeClock clock(0xFFFFFFF0u);
    ScriptedAdapter adapter(clock);
    OneWireLink link(adapter, clock);
    adapter.Script({Echo{0xE0, 30}});
    EXPECT_TRUE(link.OneWireReset());
}

TEST(OneWireLinkPort, AnOpenedPortReadsWithoutWaiting)
{
    LinkFixture f;
    f.link.PortOpened();
    EXPECT_EQ(f.adapter.Calls(), std::vector<std::string>{"timeouts 4294967295 0 0 0 0"});
}

TEST(OneWireByte, SendsLeastSignificantBitFirstAfterModeAndPurge)
{
    LinkFixture f;
    EXPECT_EQ(f.link.OneWireByte(0xA1), 0xA1);  // echoes repeat what was written
    const std::vector<std::string> expected = {
        "mode 115200 8 0 0 1 0", "purge", "tx 255", "tx 0", "tx 0", "tx 0", "tx 0", "tx 255", "tx 0", "tx 255"};
    EXPECT_EQ(f.adapter.Calls(), expected);
}

struct ByteCase {
    const char* name;
    uint8_t sent;
    std::vector<Echo> echoes;
    uint8_t result;
    std::size_t slotsSent;
    bool complete;
};

class OneWireByteTest : public ::testing::TestWithParam<ByteCase> {};

TEST_P(OneWireByteTest, ReturnsTheSampledBits)
{
    LinkFixture f;
    f.adapter.Script(GetParam().echoes);
    const ByteExchange exchange = f.link.ExchangeByte(GetParam().sent);
    EXPECT_EQ(exchange.value, GetParam().result);
    // Every slot's echo in time, or the byte is no data.
    EXPECT_EQ(exchange.complete, GetParam().complete);
    std::size_t slots = 0;
    for (const auto& call : f.adapter.Calls())
        slots += call.rfind("tx ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(slots, GetParam().slotsSent);
}

std::vector<Echo> Repeat(Echo echo, int count)
{
    return std::vector<Echo>(static_cast<std::size_t>(count), echo);
}

std::vector<Echo> ChipAnswers(uint8_t value)
{
    std::vector<Echo> echoes;
    for (int bit = 0; bit < 8; ++bit)
        echoes.push_back(Echo{static_cast<uint8_t>((value >> bit) & 1 ? 0xFF : 0xF8), 0});
    return echoes;
}

std::vector<Echo> FifthEchoMissing()
{
    auto echoes = ChipAnswers(0x00);
    echoes[4] = Echo{std::nullopt, 0};
    return echoes;
}

INSTANTIATE_TEST_SUITE_P(
    Slots, OneWireByteTest,
    ::testing::Values(ByteCase{"ChipSendsZero", 0xFF, ChipAnswers(0x00), 0x00, 8, true},
                      ByteCase{"ChipSendsValue", 0xFF, ChipAnswers(0x5A), 0x5A, 8, true},
                      ByteCase{"NegativeTemperature", 0xFF, ChipAnswers(0xF6), 0xF6, 8, true},
                      ByteCase{"ChipSendsFF", 0xFF, ChipAnswers(0xFF), 0xFF, 8, true},
                      ByteCase{"FifthEchoMissing", 0xFF, FifthEchoMissing(), 0xFF, 5, false},
                      ByteCase{"NoEchoAtAll", 0x00, Repeat(Echo{std::nullopt, 0}, 8), 0xFF, 1, false},
                      // 6 ms per echo fits eight slots in 50 ms; 7 ms does not, though
                      // each echo alone is far inside the deadline.
                      ByteCase{"SlowEchoesWithinOneDeadline", 0x00, Repeat(Echo{0x00, 6}, 8), 0x00, 8, true},
                      ByteCase{"SlowEchoesPastOneDeadline", 0x00, Repeat(Echo{0x00, 7}, 8), 0xFF, 8, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A reset's echo time tells an adapter that answers resets but is too slow for
// the eight echoes of a byte.
struct EchoTimeCase {
    const char* name;
    std::optional<uint32_t> delayMs;  // none: no echo
    bool tooSlow;
};

class ResetEchoTimeTest : public ::testing::TestWithParam<EchoTimeCase> {};

TEST_P(ResetEchoTimeTest, NamesAnAdapterTooSlowForBytes)
{
    LinkFixture f;
    const auto delay = GetParam().delayMs;
    f.adapter.Script({delay ? Echo{0xE0, *delay} : Echo{std::nullopt, 0}});
    f.link.OneWireReset();
    EXPECT_EQ(f.link.EchoTooSlowForBytes(), GetParam().tooSlow);
    if (delay) {
        EXPECT_GE(f.link.LastEchoMs(), *delay);
        EXPECT_LE(f.link.LastEchoMs(), *delay + 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Delays, ResetEchoTimeTest,
                         ::testing::Values(EchoTimeCase{"Direct", 0, false}, EchoTimeCase{"Usb1ms", 1, false},
                                           EchoTimeCase{"UsbDefaultLatency", 16, true},
                                           EchoTimeCase{"NoEcho", std::nullopt, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

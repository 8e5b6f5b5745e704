#include "BrokerAddress.h"

#include <gtest/gtest.h>

namespace {

struct GoodCase {
    const char* text;
    BrokerAddress address;
};

const GoodCase GoodCases[] = {
    {"mqtt://broker", {false, "broker", 1883}}, {"mqtt://broker.example.org:1884", {false, "broker.example.org", 1884}},
    {"mqtts://broker", {true, "broker", 8883}}, {"mqtts://10.0.0.2:443/", {true, "10.0.0.2", 443}},
    {"mqtt://[::1]", {false, "::1", 1883}},     {"mqtt://[fe80::1]:65535", {false, "fe80::1", 65535}},
};

class BrokerAddressGood : public testing::TestWithParam<GoodCase> {};

TEST_P(BrokerAddressGood, Parses)
{
    const auto parsed = BrokerAddress::Parse(GetParam().text);
    ASSERT_TRUE(std::holds_alternative<BrokerAddress>(parsed)) << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<BrokerAddress>(parsed), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(Addresses, BrokerAddressGood, testing::ValuesIn(GoodCases));

struct BadCase {
    const char* text;
    const char* complaint;  // a part of the message
};

const BadCase BadCases[] = {
    {"broker:1883", "is not mqtt://"},
    {"http://broker", "is not mqtt://"},
    {"mqtt://", "has no host"},
    {"mqtt://:1883", "has no host"},
    {"mqtt://user:secret@broker", "--password-file"},
    {"mqtt://broker:0", "1 to 65535"},
    {"mqtt://broker:65536", "1 to 65535"},
    {"mqtt://broker:12ab", "1 to 65535"},
    {"mqtt://broker:", "after its host"},
    {"mqtt://broker/topic", "no name or address"},
    {"mqtt://[::1", "no ']'"},
    {"mqtt://[broker]", "no IPv6 address"},
    {"mqtt://[::1]x", "after its host"},
    {"mqtt://bro ker", "no name or address"},
};

class BrokerAddressBad : public testing::TestWithParam<BadCase> {};

TEST_P(BrokerAddressBad, IsRefusedWithItsReason)
{
    const auto parsed = BrokerAddress::Parse(GetParam().text);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_NE(std::get<std::string>(parsed).find(GetParam().complaint), std::string::npos)
        << std::get<std::string>(parsed);
}

INSTANTIATE_TEST_SUITE_P(Addresses, BrokerAddressBad, testing::ValuesIn(BadCases));

}  // namespace

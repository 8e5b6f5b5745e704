#include "TopicNames.h"

#include <gtest/gtest.h>

namespace {

struct DeriveCase {
    const char* host;
    const char* log;
    const char* name;
};

const DeriveCase DeriveCases[] = {
    {"cupboard", "/var/lib/tervalo/История.txt", "cupboard-istoriya"},
    {"Cupboard.example.org", "История.txt", "cupboard-istoriya"},
    {"box", "/srv/Котельная 2.txt", "box-kotelnaya_2"},
    {"box", "/srv/cellar+rack#1.log", "box-cellar_rack_1"},
    {"box", "log", "box-log"},
    {"box", "/srv/.hidden", "box-hidden"},
    {"", "room.txt", "room"},
    {"box", "/srv/★.txt", "box"},
    {"", "★", "log"},
    {"щётка", "ёж", "shchetka-ezh"},
};

class TopicNamesDerive : public testing::TestWithParam<DeriveCase> {};

TEST_P(TopicNamesDerive, NameFromHostAndLog)
{
    const std::string name = TopicNames::Derive(GetParam().host, GetParam().log);
    EXPECT_EQ(name, GetParam().name);
    EXPECT_TRUE(TopicNames::IsValidName(name));
}

INSTANTIATE_TEST_SUITE_P(Names, TopicNamesDerive, testing::ValuesIn(DeriveCases));

TEST(TopicNames, NamesAndPrefixesAllowed)
{
    EXPECT_TRUE(TopicNames::IsValidName("boiler-room_2"));
    for (const char* name : {"", "a/b", "a+b", "a#", "a b", "котел", "a.b"}) {
        EXPECT_FALSE(TopicNames::IsValidName(name)) << name;
    }
    for (const char* prefix : {"tervalo", "home/sensors", "a b"}) {
        EXPECT_TRUE(TopicNames::IsValidPrefix(prefix)) << prefix;
    }
    for (const char* prefix : {"", "/tervalo", "tervalo/", "a//b", "a/+", "#", "$SYS", "a\"b", "a\\b"}) {
        EXPECT_FALSE(TopicNames::IsValidPrefix(prefix)) << prefix;
    }
}

TEST(TopicNames, Topics)
{
    const TopicNames topics("home/t", "box-room", "ha");
    EXPECT_EQ(topics.Temperature(), "home/t/box-room/temperature");
    EXPECT_EQ(topics.State(), "home/t/box-room/state");
    EXPECT_EQ(topics.Average(), "home/t/box-room/average");
    EXPECT_EQ(topics.Availability(), "home/t/box-room/availability");
    EXPECT_EQ(topics.UniqueId("average"), "tervalo_box-room_average");
    EXPECT_EQ(topics.DiscoveryConfig("temperature"), "ha/sensor/tervalo_box-room/temperature/config");
}

}  // namespace

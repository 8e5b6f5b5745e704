/*
 * Fixes the text that goes out over MQTT. Readings and averages are compared as whole strings, so
 * key order and spacing count too, while discovery configs are parsed and checked field by field.
 * The averages come from a table of rounding cases, and Json does the parsing for both the
 * averages and the configs.
 */
#include "MqttPayloads.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

QJsonObject Json(const std::string& text)
{
    // A parse error is recorded but does not stop the test: the caller gets an empty object, and
    // its own checks then fail as well.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

TEST(MqttPayloads, Readings)
{
    EXPECT_EQ(MqttPayloads::Temperature(-5), "-5");
    EXPECT_EQ(MqttPayloads::State(23, "2005-03-14T12:30:05+03:00"),
              R"({"temperature":23,"time":"2005-03-14T12:30:05+03:00"})");
    // A reading without a time keeps the key and gives it null, so a template that reads the time
    // still finds it.
    EXPECT_EQ(MqttPayloads::State(-12, std::nullopt), R"({"temperature":-12,"time":null})");
}

// Exact ties go away from zero: 21.25 gives 21.3 and -2.25 gives -2.3. -0.04 rounds to zero and
// must lose its minus sign.
struct AverageCase {
    double average;
    const char* json;
};

// Rounded as the report rounds, on the stored value, with a point for JSON:
// 23.45 is stored a little below, 21.25 exactly.
const AverageCase AverageCases[] = {
    {23.45, R"({"average":23.4,"start":"2005-03-14T12:30:05+03:00"})"},
    {21.25, R"({"average":21.3,"start":"2005-03-14T12:30:05+03:00"})"},
    {-0.04, R"({"average":0.0,"start":"2005-03-14T12:30:05+03:00"})"},
    {-2.25, R"({"average":-2.3,"start":"2005-03-14T12:30:05+03:00"})"},
    {0.5, R"({"average":0.5,"start":"2005-03-14T12:30:05+03:00"})"},
};

class MqttPayloadsAverage : public testing::TestWithParam<AverageCase> {};

TEST_P(MqttPayloadsAverage, AsTheReportRoundsIt)
{
    const std::string json = MqttPayloads::Average(GetParam().average, "2005-03-14T12:30:05+03:00");
    EXPECT_EQ(json, GetParam().json);
    // The comparison above would pass if both texts were the same broken JSON; this one would not.
    EXPECT_FALSE(Json(json).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Averages, MqttPayloadsAverage, testing::ValuesIn(AverageCases));

TEST(MqttPayloads, DiscoveryConfigs)
{
    const TopicNames topics("tervalo", "box-room", "homeassistant");
    for (const std::string_view sensor : {MqttPayloads::TemperatureSensor, MqttPayloads::AverageSensor}) {
        const QJsonObject config = Json(MqttPayloads::DiscoveryConfig(topics, sensor, "1.2.3"));
        // The two configs differ in their expiry and in the template. The temperature topic
        // carries a bare number such as -5, but an average comes inside a JSON object and has to
        // be picked out of it.
        const bool average = sensor == MqttPayloads::AverageSensor;
        EXPECT_EQ(config["unique_id"].toString().toStdString(), "tervalo_box-room_" + std::string(sensor));
        EXPECT_EQ(config["state_topic"].toString().toStdString(), "tervalo/box-room/" + std::string(sensor));
        EXPECT_EQ(config["device_class"].toString(), "temperature");
        EXPECT_EQ(config["unit_of_measurement"].toString(), QString::fromUtf8("°C"));
        EXPECT_EQ(config["state_class"].toString(), "measurement");
        EXPECT_EQ(config["availability_topic"].toString(), "tervalo/box-room/availability");
        EXPECT_EQ(config["payload_available"].toString(), "online");
        EXPECT_EQ(config["payload_not_available"].toString(), "offline");
        EXPECT_EQ(config["expire_after"].toInt(),
                  average ? MqttPayloads::AverageExpireSeconds : MqttPayloads::TemperatureExpireSeconds);
        EXPECT_EQ(config.contains("value_template"), average);
        const QJsonObject device = config["device"].toObject();
        // Both configs name the same identifier, by which Home Assistant puts the two sensors
        // under one device.
        EXPECT_EQ(device["identifiers"].toArray().first().toString(), "tervalo_box-room");
        EXPECT_EQ(device["name"].toString(), "Tervalo box-room");
        EXPECT_FALSE(device["model"].toString().isEmpty());
        EXPECT_EQ(device["sw_version"].toString(), "1.2.3");
    }
}

}  // namespace

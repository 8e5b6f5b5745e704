#include "MqttPayloads.h"

#include "AverageText.h"
#include "QuotedText.h"

namespace {

constexpr char DecimalPoint = '.';
constexpr std::string_view DeviceModel = "Tervalo thermometer log";

std::string Quoted(std::string_view text)
{
    // Topics and names are checked to hold nothing JSON would escape.
    return QuotedText(text, '"');
}

std::string TimeValue(const std::optional<std::string>& time)
{
    return time ? Quoted(*time) : std::string("null");
}

}  // namespace

std::string MqttPayloads::Temperature(int temperature)
{
    return std::to_string(temperature);
}

std::string MqttPayloads::State(int temperature, const std::optional<std::string>& time)
{
    return "{\"temperature\":" + std::to_string(temperature) + ",\"time\":" + TimeValue(time) + "}";
}

std::string MqttPayloads::Average(double average, const std::optional<std::string>& start)
{
    return "{\"average\":" + AverageText(average, DecimalPoint) + ",\"start\":" + TimeValue(start) + "}";
}

std::string MqttPayloads::DiscoveryConfig(const TopicNames& topics, std::string_view sensor, std::string_view version)
{
    const bool average = sensor == AverageSensor;
    std::string config = "{";
    config += "\"name\":" + Quoted(average ? "Ten-minute average" : "Temperature");
    config += ",\"unique_id\":" + Quoted(topics.UniqueId(sensor));
    config += ",\"object_id\":" + Quoted(topics.UniqueId(sensor));
    config += ",\"state_topic\":" + Quoted(average ? topics.Average() : topics.Temperature());
    if (average) {
        config += ",\"value_template\":\"{{ value_json.average }}\"";
    }
    config += ",\"device_class\":\"temperature\",\"unit_of_measurement\":\"°C\",\"state_class\":\"measurement\"";
    config += ",\"suggested_display_precision\":" + std::string(average ? "1" : "0");
    config += ",\"expire_after\":" + std::to_string(average ? AverageExpireSeconds : TemperatureExpireSeconds);
    config += ",\"availability_topic\":" + Quoted(topics.Availability());
    config += ",\"payload_available\":" + Quoted(Online) + ",\"payload_not_available\":" + Quoted(Offline);
    config += ",\"device\":{\"identifiers\":[" + Quoted(topics.DeviceId())
              + "],\"name\":" + Quoted("Tervalo " + topics.Name()) + ",\"model\":" + Quoted(DeviceModel)
              + ",\"sw_version\":" + Quoted(version) + "}";
    config += "}";
    return config;
}

#pragma once

#include "TopicNames.h"

#include <optional>
#include <string>
#include <string_view>

// What the topics carry:
//   temperature   "23"                                    (whole degrees)
//   state         {"temperature":23,"time":"2005-03-14T12:30:05+03:00"}
//   average       {"average":23.4,"start":"2005-03-14T12:30:05+03:00"}
//   availability  "online" / "offline"
// and the Home Assistant discovery configs. A time the log's stamp does not
// read as is null.
class MqttPayloads {
public:
    static constexpr std::string_view Online = "online";
    static constexpr std::string_view Offline = "offline";
    static constexpr std::string_view TemperatureSensor = "temperature";
    static constexpr std::string_view AverageSensor = "average";
    // Home Assistant shows a sensor as unavailable when nothing came for this
    // long: four of the logger's 10.5 s cycles, three ten-minute windows.
    static constexpr int TemperatureExpireSeconds = 42;
    static constexpr int AverageExpireSeconds = 1800;

    static std::string Temperature(int temperature);
    static std::string State(int temperature, const std::optional<std::string>& time);
    // The average rounded as the report writes it, with a decimal point.
    static std::string Average(double average, const std::optional<std::string>& start);
    // sensor: TemperatureSensor or AverageSensor; version: the program's.
    static std::string DiscoveryConfig(const TopicNames& topics, std::string_view sensor, std::string_view version);
};

// tervalo-mqtt run as a program against a real broker (Debian's mosquitto,
// started here), following a log that the test writes as a logger would.

#include "FollowState.h"
#include "LocalClock.h"
#include "MosquittoBroker.h"
#include "ProgramProcess.h"
#include "ProgramVersion.h"
#include "TestSubscriber.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testbroker::MosquittoBroker;
using testbroker::ProgramProcess;
using testbroker::Received;
using testbroker::TestSubscriber;

constexpr char Name[] = "box";
const std::string Base = std::string("tervalo/") + Name + "/";

class TervaloMqttTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (testbroker::MosquittoProgram().empty()) {
            GTEST_SKIP() << "mosquitto is not installed (Debian's mosquitto)";
        }
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = test->name();
        std::replace(name.begin(), name.end(), '/', '-');  // a parameterized test's
        directory_ =
            std::filesystem::temp_directory_path() / ("tervalo-mqtt-program-" + name + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_);
        log_ = directory_ / "История.txt";
        // The kept state goes here, not into the user's home; children inherit it.
        state_ = directory_ / "state";
        ::setenv("STATE_DIRECTORY", state_.c_str(), 1);
    }
    void TearDown() override
    {
        if (!directory_.empty() && !HasFailure()) {
            std::filesystem::remove_all(directory_);
        }
    }

    void Append(const std::string& lines, const std::filesystem::path& file = {})
    {
        std::ofstream(file.empty() ? log_ : file, std::ios::binary | std::ios::app) << lines;
    }

    std::unique_ptr<ProgramProcess> Start(uint16_t port, std::vector<std::string> extra = {})
    {
        std::vector<std::string> arguments = {
            "--log", log_.string(), "--broker", "mqtt://127.0.0.1:" + std::to_string(port), "--name", Name};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return std::make_unique<ProgramProcess>(TERVALO_MQTT_PATH, arguments, directory_ / "stderr.txt");
    }

    static std::vector<std::string> Payloads(const std::vector<Received>& messages)
    {
        std::vector<std::string> payloads;
        for (const Received& message : messages) {
            payloads.push_back(message.payload);
        }
        return payloads;
    }

    std::filesystem::path directory_;
    std::filesystem::path log_;
    std::filesystem::path state_;
};

TEST_F(TervaloMqttTest, LatestReadingThenEachNewOneWithinASecond)
{
    MosquittoBroker broker(directory_ / "broker", {});
    Append("14.03.2005 12:30:05 21\r\n14.03.2005 12:30:16 22\r\n");
    TestSubscriber subscriber(broker.Port(), "#");
    const auto program = Start(broker.Port());

    EXPECT_EQ(Payloads(subscriber.WaitForCount(Base + "temperature", 1)), std::vector<std::string>{"22"});
    subscriber.WaitForCount(Base + "state", 1);
    const auto appended = std::chrono::steady_clock::now();
    Append("14.03.2005 12:30:26 -05\r\n");
    const auto temperatures = subscriber.WaitForCount(Base + "temperature", 2);
    const auto states = subscriber.WaitForCount(Base + "state", 2);
    ASSERT_EQ(temperatures.size(), 2u);
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(temperatures[1].payload, "-5");
    EXPECT_LT(temperatures[1].at - appended, 1s);
    EXPECT_LT(states[1].at - appended, 1s);
    const QJsonObject state = QJsonDocument::fromJson(QByteArray::fromStdString(states[1].payload)).object();
    EXPECT_EQ(state["temperature"].toInt(), -5);
    EXPECT_TRUE(state["time"].toString().startsWith("2005-03-14T12:30:26")) << states[1].payload;

    // Discovery: retained configs, valid JSON, pointing at the topics.
    const auto all = subscriber.WaitFor([](const auto&) { return false; }, 100ms);
    for (const char* sensor : {"temperature", "average"}) {
        const auto configs =
            TestSubscriber::On("homeassistant/sensor/tervalo_box/" + std::string(sensor) + "/config", all);
        ASSERT_EQ(configs.size(), 1u) << sensor;
        QJsonParseError error;
        const QJsonObject config =
            QJsonDocument::fromJson(QByteArray::fromStdString(configs[0].payload), &error).object();
        EXPECT_EQ(error.error, QJsonParseError::NoError);
        EXPECT_EQ(config["state_topic"].toString().toStdString(), Base + sensor);
        EXPECT_EQ(config["availability_topic"].toString().toStdString(), Base + "availability");
        EXPECT_EQ(config["device_class"].toString(), "temperature");
    }
    EXPECT_EQ(Payloads(TestSubscriber::On(Base + "availability", all)), std::vector<std::string>{"online"});

    // A clean stop says offline, and exits 0.
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(5s), 0);
    EXPECT_EQ(Payloads(subscriber.WaitForCount(Base + "availability", 2)),
              (std::vector<std::string>{"online", "offline"}));
}

// Values joined to their options, as the other programs take them.
TEST_F(TervaloMqttTest, OptionsWithJoinedValues)
{
    MosquittoBroker broker(directory_ / "broker", {});
    Append("14.03.2005 12:30:05 21\r\n");
    TestSubscriber subscriber(broker.Port(), Base + "temperature");
    const ProgramProcess program(
        TERVALO_MQTT_PATH,
        {"--log=" + log_.string(), "--broker=mqtt://127.0.0.1:" + std::to_string(broker.Port()),
         "--name=" + std::string(Name)},
        directory_ / "stderr.txt");
    EXPECT_EQ(Payloads(subscriber.WaitForCount(Base + "temperature", 1)), std::vector<std::string>{"21"});
}

// A bad line is named with its number; the readings before it go out.
TEST_F(TervaloMqttTest, BadLineIsNamed)
{
    MosquittoBroker broker(directory_ / "broker", {});
    Append("14.03.2005 12:30:05 21\r\n14.03.2005 12:30:16 2x\r\n");
    TestSubscriber subscriber(broker.Port(), Base + "temperature");
    const auto program = Start(broker.Port());
    EXPECT_EQ(Payloads(subscriber.WaitForCount(Base + "temperature", 1)), std::vector<std::string>{"21"});
    program->Signal(SIGTERM);
    EXPECT_EQ(program->Wait(5s), 0);
    EXPECT_NE(program->Errors().find("Line 2 of \"" + log_.string() + "\""), std::string::npos) << program->Errors();
}

// --remove-discovery leaves nothing of the log retained on the broker.
TEST_F(TervaloMqttTest, RemoveDiscovery)
{
    MosquittoBroker broker(directory_ / "broker", {});
    Append("14.03.2005 12:30:05 21\r\n");
    {
        TestSubscriber subscriber(broker.Port(), "homeassistant/#");
        const auto program = Start(broker.Port());
        ASSERT_EQ(subscriber.WaitFor([](const auto& all) { return all.size() >= 2; }).size(), 2u);
        program->Signal(SIGTERM);
        ASSERT_EQ(program->Wait(5s), 0);
    }
    const auto removal = Start(broker.Port(), {"--remove-discovery"});
    EXPECT_EQ(removal->Wait(5s), 0) << removal->Errors();
    TestSubscriber late(broker.Port(), "#");
    EXPECT_TRUE(late.WaitFor([](const auto& all) { return !all.empty(); }, 300ms).empty());
}

TEST_F(TervaloMqttTest, KilledProgramIsOfflineThroughItsLastWill)
{
    MosquittoBroker broker(directory_ / "broker", {});
    Append("14.03.2005 12:30:05 21\r\n");
    TestSubscriber subscriber(broker.Port(), Base + "availability");
    const auto program = Start(broker.Port());
    ASSERT_EQ(subscriber.WaitForCount(Base + "availability", 1).size(), 1u);
    program->Signal(SIGKILL);
    EXPECT_EQ(Payloads(subscriber.WaitForCount(Base + "availability", 2)),
              (std::vector<std::string>{"online", "offline"}));
}

// Each window's average is the report's, for the same log.
TEST_F(TervaloMqttTest, AveragesAreTheReports)
{
    MosquittoBroker broker(directory_ / "broker", {});
    Append("");
    TestSubscriber subscriber(broker.Port(), Base + "average");
    const auto program = Start(broker.Port(), {"--no-discovery"});
    std::string lines;
    // An hour and a half at the logger's pace, with jumps the filter holds back.
    int temperature = 20;
    for (int second = 0; second < 90 * 60; second += 10) {
        temperature += (second / 10) % 7 == 0 ? 3 : ((second / 10) % 3 == 0 ? -1 : 0);
        char line[64];
        std::snprintf(line, sizeof line, "14.03.2005 %02d:%02d:%02d %02d\r\n", 12 + second / 3600, second / 60 % 60,
                      second % 60, temperature % 40);
        lines += line;
    }
    std::this_thread::sleep_for(300ms);  // the first read is of the empty log
    Append(lines);

    const std::string command = "cd '" + directory_.string() + "' && LC_ALL=C " + AVERLIN_REPORT_PATH;
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream report(directory_ / "t.txt", std::ios::binary);
    std::vector<std::string> expected;
    // "Дата: 14.03.2005 Время: 12:30:05 Температура: 23.4", the words in Windows-1251.
    for (std::string line; std::getline(report, line);) {
        std::istringstream words(line);
        std::string dateWord, date, timeWord, time, valueWord, value;
        ASSERT_TRUE(words >> dateWord >> date >> timeWord >> time >> valueWord >> value) << line;
        ASSERT_EQ(date.size(), 10u) << line;
        expected.push_back(R"({"average":)" + value + R"(,"start":")" + date.substr(6, 4) + "-" + date.substr(3, 2)
                           + "-" + date.substr(0, 2) + "T" + time);
    }
    // The report's last window is still open for a follower: the log goes on.
    ASSERT_GT(expected.size(), 2u);
    expected.pop_back();
    const auto averages = subscriber.WaitForCount(Base + "average", expected.size());
    ASSERT_EQ(averages.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(averages[i].payload.substr(0, expected[i].size()), expected[i]);
    }
}

// logrotate's two ways: the log copied and cut to nothing, and the log
// moved away and a new one made in its place.
TEST_F(TervaloMqttTest, LogCutOrReplacedIsFollowed)
{
    MosquittoBroker broker(directory_ / "broker", {});
    Append("14.03.2005 12:29:43 19\r\n14.03.2005 12:29:54 20\r\n14.03.2005 12:30:05 21\r\n");
    TestSubscriber subscriber(broker.Port(), Base + "temperature");
    const auto program = Start(broker.Port());
    ASSERT_EQ(subscriber.WaitForCount(Base + "temperature", 1).size(), 1u);

    // Cut, and a line written before the follower looked: shorter than the
    // log was, as a rotated log is.
    std::filesystem::resize_file(log_, 0);
    Append("14.03.2005 12:30:16 22\r\n");
    EXPECT_EQ(subscriber.WaitForCount(Base + "temperature", 2, 5s).size(), 2u);

    std::filesystem::rename(log_, directory_ / "История.txt.1");
    Append("14.03.2005 12:30:26 23\r\n");
    EXPECT_EQ(Payloads(subscriber.WaitForCount(Base + "temperature", 3, 5s)),
              (std::vector<std::string>{"21", "22", "23"}));
}

// The broker stopped while readings are logged, then started again: they
// all arrive, in order, with their own times.
TEST_F(TervaloMqttTest, ReadingsLoggedWhileTheBrokerIsAwayArriveInOrder)
{
    MosquittoBroker broker(directory_ / "broker", {});
    Append("14.03.2005 12:30:05 21\r\n");
    TestSubscriber subscriber(broker.Port(), Base + "state", {}, {}, "persistent-subscriber");
    const auto program = Start(broker.Port());
    ASSERT_EQ(subscriber.WaitForCount(Base + "state", 1).size(), 1u);
    broker.Stop();
    for (const char* line :
         {"14.03.2005 12:30:16 22\r\n", "14.03.2005 12:30:26 23\r\n", "14.03.2005 12:30:37 24\r\n"}) {
        Append(line);
        std::this_thread::sleep_for(200ms);
    }
    broker.Start();
    // QoS 1 is at least once: a message the subscriber took just before the
    // stop may come again after it. Each reading once, in order, is the point.
    const auto distinct = [](const std::vector<Received>& all) {
        std::vector<Received> once;
        for (const Received& message : TestSubscriber::On(Base + "state", all)) {
            if (std::none_of(once.begin(), once.end(),
                             [&](const Received& seen) { return seen.payload == message.payload; })) {
                once.push_back(message);
            }
        }
        return once;
    };
    const auto states = distinct(subscriber.WaitFor([&](const auto& all) { return distinct(all).size() >= 4; }, 10s));
    ASSERT_EQ(states.size(), 4u);
    const char* expected[] = {"12:30:05", "12:30:16", "12:30:26", "12:30:37"};
    for (size_t i = 0; i < states.size(); ++i) {
        EXPECT_NE(states[i].payload.find(std::string("T") + expected[i]), std::string::npos) << states[i].payload;
    }
    const std::string errors = program->Errors();
    EXPECT_NE(errors.find("unreachable"), std::string::npos) << errors;
    EXPECT_NE(errors.find("reached again"), std::string::npos) << errors;
}

struct RefusalCase {
    const char* name;
    bool tls;
    const char* password;
    bool rightCa;
    const char* said;
};

class TervaloMqttRefusal : public TervaloMqttTest, public testing::WithParamInterface<RefusalCase> {};

// Wrong credentials and a refused certificate: the reason, status 1, at once.
TEST_P(TervaloMqttRefusal, ClearErrorAndStatusOne)
{
    MosquittoBroker broker(directory_ / "broker", {.tls = true, .user = "logger", .password = "right"});
    std::ofstream(directory_ / "password") << GetParam().password << "\n";
    std::vector<std::string> arguments = {"--log",
                                          log_.string(),
                                          "--broker",
                                          std::string(GetParam().tls ? "mqtts" : "mqtt") + "://127.0.0.1:"
                                              + std::to_string(GetParam().tls ? broker.TlsPort() : broker.Port()),
                                          "--username",
                                          "logger",
                                          "--password-file",
                                          (directory_ / "password").string()};
    if (GetParam().tls && GetParam().rightCa) {
        arguments.insert(arguments.end(), {"--cafile", broker.CaFile()});
    }
    Append("14.03.2005 12:30:05 21\r\n");
    ProgramProcess program(TERVALO_MQTT_PATH, arguments, directory_ / "stderr.txt");
    EXPECT_EQ(program.Wait(5s), 1);
    EXPECT_NE(program.Errors().find(GetParam().said), std::string::npos) << program.Errors();
}

INSTANTIATE_TEST_SUITE_P(Refusals, TervaloMqttRefusal,
                         testing::Values(RefusalCase{"WrongPassword", false, "wrong", false, "not authorised"},
                                         RefusalCase{"WrongPasswordOverTls", true, "wrong", true, "not authorised"},
                                         RefusalCase{"UnknownCertificateAuthority", true, "right", false,
                                                     "certificate verify failed"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A log of days, a line a minute from 01.01.2003 (a year is 13 MB), the
// temperature walking a degree at a time.
std::string GeneratedLog(int days)
{
    std::string log;
    log.reserve(static_cast<size_t>(days) * 24 * 60 * 25);
    const std::chrono::sys_days first = std::chrono::year{2003} / 1 / 1;
    int temperature = 20;
    uint32_t random = 20030101;
    char line[32];
    for (int day = 0; day < days; ++day) {
        const std::chrono::year_month_day date(first + std::chrono::days(day));
        for (int minute = 0; minute < 24 * 60; ++minute) {
            random = random * 1664525 + 1013904223;
            temperature = std::clamp(temperature + static_cast<int>(random >> 30) - 1, -30, 40);
            const int written =
                std::snprintf(line, sizeof line, "%02u.%02u.%04d %02d:%02d:%02u %s%02d\r\n", unsigned{date.day()},
                              unsigned{date.month()}, int{date.year()}, minute / 60, minute % 60, (random >> 8) % 60,
                              temperature < 0 ? "-" : "", std::abs(temperature));
            log.append(line, static_cast<size_t>(written));
        }
    }
    return log;
}

// The bytes a process read so far, from /proc/PID/io.
uint64_t BytesRead(pid_t pid)
{
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string name;
    uint64_t value = 0;
    while (io >> name >> value) {
        if (name == "rchar:") {
            return value;
        }
    }
    return 0;
}

// A start of the program until its first read is published: what it published
// and the bytes it read to get there.
struct FirstPublish {
    std::vector<std::string> messages;  // "topic payload", in order
    uint64_t bytesRead = 0;
};

class TervaloMqttRestartTest : public TervaloMqttTest {
protected:
    // Starts the program on a broker of its own, so that nothing retained
    // from another start comes in, and stops it once the latest average is out.
    FirstPublish StartAndStop()
    {
        MosquittoBroker broker(directory_ / ("broker" + std::to_string(++starts_)), {});
        TestSubscriber subscriber(broker.Port(), "#");
        const auto program = Start(broker.Port());
        FirstPublish publish;
        subscriber.WaitForCount(Base + "average", 1, 20s);
        publish.bytesRead = BytesRead(program->Pid());
        for (const Received& message : subscriber.WaitFor([](const auto&) { return false; }, 200ms)) {
            publish.messages.push_back(message.topic + " " + message.payload);
        }
        program->Signal(SIGTERM);
        EXPECT_EQ(program->Wait(5s), 0);
        return publish;
    }

    std::filesystem::path StateFile() const { return FollowState::File(state_, Name); }
    // The state the program kept, as a start of it in that zone reads it.
    std::optional<FollowState> Kept(const QTimeZone& zone = QTimeZone::systemTimeZone()) const
    {
        return FollowState::Load(StateFile(), ProgramVersion, LocalClock(zone).Fingerprint());
    }

    int starts_ = 0;
};

// A second start goes on from the state the first kept: it reads a few
// kilobytes of the two years of log, not the whole, and publishes what a
// start without any kept state does.
TEST_F(TervaloMqttRestartTest, ASecondStartReadsOnlyTheNewLines)
{
    const std::string log = GeneratedLog(2 * 365);
    Append(log);
    const FirstPublish first = StartAndStop();
    EXPECT_GE(first.bytesRead, log.size());
    ASSERT_TRUE(Kept());

    // Lines added while it was stopped, closing a window.
    Append(
        "01.01.2005 00:00:05 21\r\n01.01.2005 00:00:15 22\r\n01.01.2005 00:10:00 22\r\n"
        "01.01.2005 00:10:10 23\r\n");
    const FirstPublish second = StartAndStop();
    EXPECT_LT(second.bytesRead, 1024 * 1024u);
    std::filesystem::remove(StateFile());
    const FirstPublish whole = StartAndStop();
    EXPECT_GE(whole.bytesRead, log.size());
    EXPECT_EQ(second.messages, whole.messages);
    EXPECT_NE(second.messages, first.messages);  // the new lines are in it
}

// A kept state that does not fit is not gone on from: the log is read whole,
// and what goes out is what a start without it publishes.
TEST_F(TervaloMqttRestartTest, AStateThatDoesNotFitMeansAWholeRead)
{
    const std::string log = GeneratedLog(120);
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& log, const std::filesystem::path& state)> change;
    };
    const auto rewritten = [this](const std::filesystem::path& state, const std::function<void(FollowState&)>& edit) {
        auto kept = Kept();
        ASSERT_TRUE(kept);
        edit(*kept);
        ASSERT_TRUE(kept->Save(state));
    };
    const Case cases[] = {
        {"another log",
         [&log](const std::filesystem::path& path, const std::filesystem::path&) {
             const std::filesystem::path other = path.string() + ".new";
             std::ofstream(other, std::ios::binary) << "31.12.2002 23:59:00 20\r\n" << log;
             std::filesystem::rename(other, path);
         }},
        {"cut", [&log](const std::filesystem::path& path,
                       const std::filesystem::path&) { std::filesystem::resize_file(path, log.size() - 2500); }},
        {"edited near the resume point",
         [&log](const std::filesystem::path& path, const std::filesystem::path&) {
             std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
             const auto at = static_cast<std::streamoff>(log.size() - 3);
             file.seekg(at);
             const char digit = static_cast<char>(file.get());
             file.seekp(at);
             file << (digit == '9' ? '8' : '9');
         }},
        {"another version",
         [&rewritten](const std::filesystem::path&, const std::filesystem::path& state) {
             rewritten(state, [](FollowState& kept) { kept.version += "~old"; });
         }},
        {"another time zone", {}},
        {"garbage",
         [](const std::filesystem::path&, const std::filesystem::path& state) {
             std::ofstream(state, std::ios::binary) << "tervalo-mqtt follow state 1\nversion \xff\n";
         }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::filesystem::remove(log_);
        Append(log);
        std::filesystem::remove_all(state_);
        StartAndStop();
        ASSERT_TRUE(Kept());
        const bool otherZone = testCase.change == nullptr;
        if (otherZone) {
            ::setenv("TZ", "America/New_York", 1);
        } else {
            testCase.change(log_, StateFile());
        }
        const FirstPublish kept = StartAndStop();
        EXPECT_GE(kept.bytesRead, log.size() - 2500);
        // Rebuilt for the next start.
        EXPECT_TRUE(otherZone ? Kept(QTimeZone("America/New_York")) : Kept());
        std::filesystem::remove(StateFile());
        const FirstPublish whole = StartAndStop();
        EXPECT_EQ(kept.messages, whole.messages);
        if (otherZone) {
            ::unsetenv("TZ");
        }
    }
}

}  // namespace

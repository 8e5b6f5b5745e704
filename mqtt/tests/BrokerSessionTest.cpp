// The session against a real broker (Debian's mosquitto, started here).

#include "BrokerSession.h"
#include "MosquittoBroker.h"
#include "TestSubscriber.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testbroker::BrokerOptions;
using testbroker::MosquittoBroker;
using testbroker::Received;
using testbroker::TestSubscriber;

// What the session says, and how it failed, collected from its thread.
class Lines {
public:
    BrokerSession::Say Collector()
    {
        return [this](const std::string& line) {
            const std::lock_guard lock(mutex_);
            lines_.push_back(line);
        };
    }
    std::vector<std::string> Containing(const std::string& part) const
    {
        const std::lock_guard lock(mutex_);
        std::vector<std::string> found;
        for (const std::string& line : lines_) {
            if (line.find(part) != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }
    bool WaitFor(const std::string& part, std::chrono::milliseconds timeout = 5s) const
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (Containing(part).empty()) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

class BrokerSessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (testbroker::MosquittoProgram().empty()) {
            GTEST_SKIP() << "mosquitto is not installed (Debian's mosquitto)";
        }
    }

    std::filesystem::path Directory()
    {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        auto directory = std::filesystem::temp_directory_path()
                         / ("tervalo-mqtt-" + std::string(test->name()) + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(directory);
        directory_ = directory;
        return directory;
    }
    // The broker's folder stays for a look when the test failed.
    void TearDown() override
    {
        if (!directory_.empty() && !HasFailure()) {
            std::filesystem::remove_all(directory_);
        }
    }

    BrokerSettings Settings(uint16_t port)
    {
        BrokerSettings settings;
        settings.broker = {false, "127.0.0.1", port};
        settings.clientId = "tervalo-test";
        settings.lastWill = {"t/box/availability", "offline", true};
        settings.connectMessages = {{"t/box/availability", "online", true}};
        // Quick retries: a broker back is found at once.
        settings.firstRetry = 50ms;
        settings.longestRetry = 200ms;
        settings.answerTimeout = 500ms;
        return settings;
    }

    static std::vector<std::string> Payloads(const std::vector<Received>& messages)
    {
        std::vector<std::string> payloads;
        for (const Received& message : messages) {
            payloads.push_back(message.payload);
        }
        return payloads;
    }

    Lines said;
    Lines failed;
    std::filesystem::path directory_;
};

TEST_F(BrokerSessionTest, OnlineThenReadingsInOrderThenOfflineAtStop)
{
    MosquittoBroker broker(Directory(), {});
    TestSubscriber subscriber(broker.Port(), "t/#");
    BrokerSession session(Settings(broker.Port()), said.Collector(), failed.Collector());
    session.Start();
    for (int n = 1; n <= 50; ++n) {
        session.Publish({"t/box/temperature", std::to_string(n), true});
    }
    const auto readings = subscriber.WaitForCount("t/box/temperature", 50);
    ASSERT_EQ(readings.size(), 50u);
    for (size_t i = 0; i < readings.size(); ++i) {
        EXPECT_EQ(readings[i].payload, std::to_string(i + 1));
    }
    session.Stop();
    EXPECT_EQ(Payloads(subscriber.WaitForCount("t/box/availability", 2)),
              (std::vector<std::string>{"online", "offline"}));
    EXPECT_EQ(session.Waiting(), 0u);
    EXPECT_TRUE(failed.Containing("").empty());
}

// The broker away while readings come: said once, they wait, and arrive in
// order when it is back, which is said too.
TEST_F(BrokerSessionTest, ReadingsWaitForABrokerThatWasAway)
{
    MosquittoBroker broker(Directory(), {});
    TestSubscriber subscriber(broker.Port(), "t/box/temperature", {}, {}, "persistent-subscriber");
    BrokerSession session(Settings(broker.Port()), said.Collector(), failed.Collector());
    session.Start();
    // Not retained: the subscriber would get the last again as it comes back.
    session.Publish({"t/box/temperature", "1", false});
    ASSERT_EQ(subscriber.WaitForCount("t/box/temperature", 1).size(), 1u);

    broker.Stop();
    ASSERT_TRUE(said.WaitFor("unreachable"));
    for (const char* reading : {"2", "3", "4"}) {
        session.Publish({"t/box/temperature", reading, false});
    }
    std::this_thread::sleep_for(500ms);  // several retries
    EXPECT_EQ(session.Waiting(), 3u);
    broker.Start();

    // QoS 1 is at least once: "1", taken just before the stop, may come again.
    const auto once = [](const std::vector<Received>& all) {
        std::vector<std::string> payloads;
        for (const Received& message : all) {
            if (std::find(payloads.begin(), payloads.end(), message.payload) == payloads.end()) {
                payloads.push_back(message.payload);
            }
        }
        return payloads;
    };
    const auto readings = subscriber.WaitFor([&](const auto& all) { return once(all).size() >= 4; }, 10s);
    EXPECT_EQ(once(readings), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_TRUE(said.WaitFor("reached again"));
    EXPECT_EQ(said.Containing("unreachable").size(), 1u);
    EXPECT_TRUE(failed.Containing("").empty());
}

TEST_F(BrokerSessionTest, FullBacklogDropsTheOldestAndSaysHowMany)
{
    MosquittoBroker broker(Directory(), {});
    broker.Stop();
    BrokerSettings settings = Settings(broker.Port());
    settings.backlogCapacity = 3;
    BrokerSession session(settings, said.Collector(), failed.Collector());
    session.Start();
    for (int n = 1; n <= 5; ++n) {
        session.Publish({"t/box/temperature", std::to_string(n), false});
    }
    ASSERT_TRUE(said.WaitFor("unreachable"));
    broker.Start();
    ASSERT_TRUE(said.WaitFor("dropped"));
    const std::string dropped = said.Containing("dropped").front();
    EXPECT_EQ(dropped.substr(0, 2), "2 ");
    // Three messages are some fifteen seconds of readings, not a day.
    EXPECT_NE(dropped.find("the backlog holds 15 seconds."), std::string::npos) << dropped;
}

TEST_F(BrokerSessionTest, WrongPasswordEndsWithTheBrokersReason)
{
    MosquittoBroker broker(Directory(), {.user = "logger", .password = "right"});
    BrokerSettings settings = Settings(broker.Port());
    settings.username = "logger";
    settings.password = "wrong";
    BrokerSession session(settings, said.Collector(), failed.Collector());
    session.Start();
    ASSERT_TRUE(failed.WaitFor("not authorised"));
    EXPECT_TRUE(said.Containing("unreachable").empty());
}

TEST_F(BrokerSessionTest, RightPasswordAndCertificate)
{
    MosquittoBroker broker(Directory(), {.tls = true, .user = "logger", .password = "right"});
    TestSubscriber subscriber(broker.Port(), "t/#", "logger", "right");
    BrokerSettings settings = Settings(broker.TlsPort());
    settings.broker.tls = true;
    settings.caFile = broker.CaFile();
    settings.username = "logger";
    settings.password = "right";
    BrokerSession session(settings, said.Collector(), failed.Collector());
    session.Start();
    session.Publish({"t/box/temperature", "21", true});
    EXPECT_EQ(subscriber.WaitForCount("t/box/temperature", 1).size(), 1u);
    EXPECT_TRUE(failed.Containing("").empty());
}

// A certificate the system's authorities did not sign, and one for another
// name than the one dialled (it names 127.0.0.1 alone).
TEST_F(BrokerSessionTest, RefusedCertificateEndsWithTheReason)
{
    MosquittoBroker broker(Directory(), {.tls = true, .user = {}, .password = {}});
    for (const char* host : {"127.0.0.1", "localhost"}) {
        BrokerSettings settings = Settings(broker.TlsPort());
        settings.broker = {true, host, broker.TlsPort()};
        if (std::string(host) == "localhost") {
            settings.caFile = broker.CaFile();
        }
        Lines failedHere;
        BrokerSession session(settings, said.Collector(), failedHere.Collector());
        session.Start();
        EXPECT_TRUE(failedHere.WaitFor("certificate")) << host;
    }
    EXPECT_TRUE(said.Containing("unreachable").empty());
}

// A host that takes the connection and never answers: unreachable, said
// once over several tries, and a stop is not held up.
TEST_F(BrokerSessionTest, SilentHostIsUnreachable)
{
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(silent, 16), 0);
    socklen_t length = sizeof address;
    getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);

    BrokerSettings settings = Settings(ntohs(address.sin_port));
    settings.answerTimeout = 200ms;
    auto session = std::make_unique<BrokerSession>(settings, said.Collector(), failed.Collector());
    session->Start();
    session->Publish({"t/box/temperature", "21", true});
    ASSERT_TRUE(said.WaitFor("no answer within 200 ms"));
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(said.Containing("unreachable").size(), 1u);
    const auto stopping = std::chrono::steady_clock::now();
    session.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 1s);
    EXPECT_EQ(said.Containing("were not taken").size(), 1u);
    EXPECT_TRUE(failed.Containing("").empty());
    close(silent);
}

}  // namespace

// tervalo-mqtt: follows a temperature log and publishes its readings and
// ten-minute averages to an MQTT broker, with Home Assistant discovery. The
// log is the one source of truth; this program only reads it.

#include "BrokerSession.h"
#include "ExitStatus.h"
#include "FollowState.h"
#include "LocalClock.h"
#include "LogForwarder.h"
#include "LogWatch.h"
#include "MqttCommandLine.h"
#include "PasswordSource.h"
#include "ProgramArguments.h"
#include "ProgramCommandLine.h"
#include "ProgramVersion.h"
#include "ReadingPublisher.h"
#include "StopSignals.h"
#include "TopicNames.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QTimer>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int RunFailed = ExitStatus::Failed;
constexpr char Program[] = "tervalo-mqtt";
// How often a removal looks whether the broker took everything.
constexpr std::chrono::milliseconds RemovalPoll{20};

constexpr char Help[] = R"(Usage: tervalo-mqtt --log FILE --broker mqtt://HOST[:PORT] [OPTION]...
Follows a temperature log as the logger writes it and publishes each reading
and each ten-minute average to an MQTT broker, with Home Assistant discovery.
On start the log's latest reading goes out, then every new one.

Topics, under PREFIX/NAME/:
  temperature   each reading in whole degrees, as the log has it (retained)
  state         the same as JSON with its time in ISO 8601 with the local
                offset: {"temperature":23,"time":"2005-03-14T12:30:05+03:00"}
  average       each finished ten-minute window, the very average of Averlin's
                report: {"average":23.4,"start":"2005-03-14T12:30:05+03:00"}
  availability  online while running; offline at a stop and, as the last
                will, when the program or its box dies (retained)

  --log FILE                 the log to follow
  --broker URL               mqtt://HOST[:PORT] (port 1883) or mqtts://HOST[:PORT]
                             (TLS, port 8883)
  --name NAME                the topics' NAME: letters, digits, '-', '_'; by
                             default the host and the log's file name, as in
                             cupboard-istoriya
  --username USER            log in to the broker as USER
  --password-file FILE       the password, the first line of FILE; under systemd
                             the credential "password" (LoadCredential=) is
                             taken without this option. Never on the command line.
  --cafile FILE              certificate authorities to verify an mqtts:// broker
                             with (PEM); by default the system's
  --topic-prefix PREFIX      default: tervalo
  --discovery-prefix PREFIX  where Home Assistant looks; default: homeassistant
  --no-discovery             publish no discovery configs
  --remove-discovery         remove this log's sensors from Home Assistant (empty
                             retained configs) and its retained readings, then exit
  -h, --help                 show this help and exit
      --version              show the version and exit

A broker that is down or unreachable is tried again, waiting up to a minute
between tries; this is said once on standard error, and again when it is back.
Readings made meanwhile wait (up to a day of them; beyond that the oldest go,
and how many is said) and go out in order, with their own times. Publishing
never holds up following the log. A bad line of the log is named by its
number.

Exit status: 0 stopped by SIGTERM or SIGINT (or the discovery removed); 1 the
broker refused the user or the password, its certificate did not verify, or
the password file could not be read; 2 the command line is wrong.
)";

void PrintLine(const std::string& line)
{
    const std::string text = line + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

int Run(const MqttRequest& request, int argc, char* argv[])
{
    const auto password = PasswordSource::Read(request.passwordFile, std::getenv("CREDENTIALS_DIRECTORY"));
    if (const auto* problem = std::get_if<std::string>(&password)) {
        PrintLine(std::string(Program) + ": " + *problem);
        return RunFailed;
    }

    QCoreApplication application(argc, argv);
    const std::string absoluteLog = std::filesystem::absolute(request.logFile).string();
    const std::string name =
        request.name.value_or(TopicNames::Derive(QSysInfo::machineHostName().toStdString(), absoluteLog));
    const TopicNames topics(request.topicPrefix, name, request.discoveryPrefix);

    BrokerSettings settings;
    settings.broker = request.broker;
    settings.clientId = std::string(Program) + "-" + name;
    settings.username = request.username;
    settings.password = std::get<std::optional<std::string>>(password);
    settings.caFile = request.caFile;

    int status = 0;
    // From the session's thread: said, and the event loop ends with status 1.
    const auto fail = [&application, &status](const std::string& line) {
        PrintLine(line);
        QMetaObject::invokeMethod(
            &application,
            [&status] {
                status = RunFailed;
                QCoreApplication::exit(RunFailed);
            },
            Qt::QueuedConnection);
    };

    if (request.removeDiscovery) {
        // A one-off: a broker that cannot be reached is a failure too.
        BrokerSession session(settings, fail, fail);
        for (MqttMessage& message : ReadingPublisher::Removal(topics)) {
            session.Publish(std::move(message));
        }
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&session] {
            if (session.Waiting() == 0) {
                QCoreApplication::exit(0);
            }
        });
        poll.start(RemovalPoll);
        session.Start();
        QCoreApplication::exec();
        return status;
    }

    settings.lastWill = ReadingPublisher::OfflineMessage(topics);
    settings.connectMessages = ReadingPublisher::ConnectMessages(topics, request.discovery, ProgramVersion);
    BrokerSession session(settings, PrintLine, fail);
    const LocalClock clock;
    ReadingPublisher publisher(topics, clock, session);
    const auto stateFolder =
        FollowState::Folder(std::getenv("STATE_DIRECTORY"), std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    std::optional<LogForwarder::StateFile> state;
    if (stateFolder) {
        state = LogForwarder::StateFile{FollowState::File(*stateFolder, name), ProgramVersion, clock.Fingerprint()};
    }
    LogForwarder forwarder(request.logFile, publisher, std::move(state), PrintLine);
    LogWatch watch(QString::fromStdString(request.logFile));
    QObject::connect(&watch, &LogWatch::Changed, [&forwarder] { forwarder.ReadNew(); });

    // SIGTERM and SIGINT end the event loop.
    const StopSignals stops({SIGTERM, SIGINT});
    if (!stops.Ready()) {
        PrintLine(std::string(Program) + ": " + stops.Failure());
        return RunFailed;
    }
    QObject::connect(&stops, &StopSignals::Received, [] { QCoreApplication::exit(0); });

    session.Start();
    // Watched before the first read: a line that comes while the log is read
    // is noticed at once, not at the next poll.
    watch.Start();
    forwarder.Start();
    const int result = QCoreApplication::exec();
    forwarder.Save();
    session.Stop();
    return status != 0 ? status : result;
}

}  // namespace

int main(int argc, char* argv[])
{
    // Read once, before any application object, so that --help needs nothing.
    const ProgramCommandLine commandLine(Program, std::string(MqttCommandLine::Synopsis), Help,
                                         MqttCommandLine::Syntax());
    const auto read = commandLine.Read(ProgramArguments(argc, argv), stdout, stderr);
    if (const int* status = std::get_if<int>(&read)) {
        return *status;
    }
    const auto parsed = MqttCommandLine::Parse(std::get<OptionTable::Words>(read));
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        return commandLine.Refuse(*problem, stderr);
    }
    const MqttRequest& request = std::get<MqttRequest>(parsed);
    try {
        return Run(request, argc, argv);
    } catch (const std::exception& exception) {
        PrintLine(std::string(Program) + ": " + exception.what());
        return RunFailed;
    }
}

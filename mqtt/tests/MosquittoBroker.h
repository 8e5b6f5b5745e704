/*
 * Runs a mosquitto process for as long as a MosquittoBroker object lives. The constructor picks
 * the ports, writes the configuration with any password file and certificates it names, and calls
 * Start(), which returns once the listeners accept connections. Stop() ends the process and waits
 * for it; calling Start() afterwards brings the broker back with the same ports, configuration and
 * stored sessions. Failures along the way are thrown as std::runtime_error. The directory is left
 * in place for the caller to remove.
 */
#pragma once

// A real broker for the tests: Debian's mosquitto, started on free loopback
// ports with a configuration written here, a plain listener and, when asked,
// a TLS one with certificates made by openssl (for
// 127.0.0.1 alone) and a password file made by
// mosquitto_passwd.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves it to the program to declare this; posix_spawn gets it so that the broker inherits
// the test's environment.
extern char** environ;

namespace testbroker {

// A port nobody listens on now.
inline uint16_t FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which makes bind() choose a free one; getsockname() then reads back
    // which it was. Closing the socket releases the port for the broker.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Only whether the connection is made counts; it is closed at once without any MQTT being spoken.
inline bool Accepts(uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// The command goes through the shell, so in a chain joined by && the first failing part gives the
// status that throws here.
inline void Run(const std::string& command)
{
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("failed: " + command);
    }
}

// The broker's program, or nothing when it is not installed. Debian puts it
// in /usr/sbin, which a user's PATH often leaves out.
inline std::string MosquittoProgram()
{
    const char* const path = std::getenv("PATH");
    // The added folders come last, so a mosquitto found on the user's PATH wins. With PATH
    // "/usr/bin" the entries tried start at offsets 0, 9 and 19.
    const std::string folders = std::string(path != nullptr ? path : "") + ":/usr/sbin:/sbin";
    for (std::size_t start = 0; start < folders.size();) {
        // After the last colon find() gives npos, which min() turns into the end of the string.
        // Empty entries are skipped, such as the one in front when PATH is unset.
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        if (end > start) {
            const std::string candidate = folders.substr(start, end - start) + "/mosquitto";
            if (access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return {};
}

struct BrokerOptions {
    bool tls = false;
    std::string user;  // with a password file and no anonymous access
    // Used only when user is set.
    std::string password;
};

class MosquittoBroker {
public:
    // One limit for both listeners together, counted anew at each Start().
    static constexpr auto StartTimeout = std::chrono::seconds(5);

    MosquittoBroker(std::filesystem::path directory, BrokerOptions options)
        : directory_(std::move(directory)), port_(FreePort()), tlsPort_(options.tls ? FreePort() : 0)
    {
        std::filesystem::create_directories(directory_);
        // With autosave_interval 0 mosquitto writes its sessions when it exits in an orderly way,
        // so keeping them over a restart depends on Stop() ending it with SIGTERM. Turning
        // per_listener_settings off applies the access rules below to both listeners.
        std::ofstream config(directory_ / "mosquitto.conf");
        // Persistence keeps a subscriber's session over a restart.
        config << "user root\npersistence true\npersistence_location " << directory_.string()
               << "/\nautosave_interval 0\nlog_dest file " << (directory_ / "mosquitto.log").string()
               << "\nper_listener_settings false\n";
        if (!options.user.empty()) {
            const std::string passwords = (directory_ / "passwords").string();
            Run("mosquitto_passwd -c -b '" + passwords + "' '" + options.user + "' '" + options.password + "'");
            config << "allow_anonymous false\npassword_file " << passwords << "\n";
        } else {
            config << "allow_anonymous true\n";
        }
        config << "listener " << port_ << " 127.0.0.1\n";
        if (options.tls) {
            MakeCertificates();
            config << "listener " << tlsPort_ << " 127.0.0.1\ncafile " << CaFile() << "\ncertfile "
                   << (directory_ / "server.crt").string() << "\nkeyfile " << (directory_ / "server.key").string()
                   << "\n";
        }
        // Start() has the broker read this file, so the buffered text must be on disk first.
        config.close();
        Start();
    }
    ~MosquittoBroker() { Stop(); }

    uint16_t Port() const { return port_; }
    uint16_t TlsPort() const { return tlsPort_; }
    std::string CaFile() const { return (directory_ / "ca.crt").string(); }
    const std::filesystem::path& Directory() const { return directory_; }

    void Start()
    {
        const std::string program = MosquittoProgram();
        if (program.empty()) {
            throw std::runtime_error("mosquitto is not installed");
        }
        const std::string config = (directory_ / "mosquitto.conf").string();
        // posix_spawn needs the list to end with a null pointer, and config must outlive the call
        // because only its characters' address is stored here.
        const char* const argv[] = {"mosquitto", "-c", config.c_str(), nullptr};
        // Its complaint about running as root goes to its log, not the test's.
        const std::string log = (directory_ / "mosquitto.out").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        // The result is an error number, zero for success. The full path is passed because
        // posix_spawn, unlike posix_spawnp, does not search PATH.
        const int spawned =
            posix_spawn(&pid_, program.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            throw std::runtime_error("mosquitto would not start");
        }
        const auto until = std::chrono::steady_clock::now() + StartTimeout;
        // The spawn returns before the broker has opened its ports, so they are tried every 20 ms.
        // A tlsPort_ of 0 means there is no TLS listener to wait for.
        while (!Accepts(port_) || (tlsPort_ != 0 && !Accepts(tlsPort_))) {
            if (std::chrono::steady_clock::now() > until) {
                throw std::runtime_error("mosquitto did not listen");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Waiting for the exit reaps the process and ensures that its sessions are written and its
    // ports released before a new Start(). Clearing pid_ makes a second call, such as the
    // destructor's after an explicit Stop(), do nothing.
    void Stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = 0;
        }
    }

private:
    void MakeCertificates()
    {
        const std::string d = directory_.string();
        // -nodes leaves the keys unencrypted, so the broker can load its own without asking for a
        // passphrase.
        const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        // The test CA signs itself and then signs the server's request. The address goes into
        // subjectAltName as an IP entry because that is what clients compare when they connect by
        // address. The output names must match those the constructor writes into the configuration
        // and CaFile() returns.
        Run("cd '" + d + "' && openssl req -x509" + key
            + " -keyout ca.key -out ca.crt -days 2 -subj '/CN=Test CA' 2>/dev/null"
              " && openssl req" + key + " -keyout server.key -out server.csr -subj '/CN=127.0.0.1' 2>/dev/null"
              " && printf 'subjectAltName=IP:127.0.0.1\\n' > san.ext"
              " && openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out server.crt"
              " -days 2 -extfile san.ext 2>/dev/null");
    }

    std::filesystem::path directory_;
    uint16_t port_;
    uint16_t tlsPort_;
    // 0 while no broker is running.
    pid_t pid_ = 0;
};

}  // namespace testbroker

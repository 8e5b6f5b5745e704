#include "ComPort.h"

#include "PortMap.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace comapi32 {

namespace {

// A late answer is handed over at most an eighth of its lateness after it
// came in, and at most a millisecond: the 50 ms a bus byte may take are not
// noticeably shortened, and the number of reads grows only with the
// logarithm of the wait.
constexpr int PollSpacingDivisor = 8;
constexpr auto MaxPollSpacing = std::chrono::milliseconds(1);

}  // namespace

ComPort::ComPort(HostPaths paths) : paths_(std::move(paths)) {}

bool ComPort::Check(os::Status status)
{
    if (status == os::Status::Gone)
        gone_ = true;
    return status == os::Status::Ok;
}

ComPort::Clock::duration ComPort::EchoDelay() const
{
    constexpr uint32_t StartBits = 1;
    constexpr uint32_t NoParity = 0;
    if (!line_ || line_->baud == 0)
        return {};
    const uint32_t bits = StartBits + line_->dataBits + (line_->parity != NoParity ? 1 : 0);
    // The receiver has the character only after sampling its stop bit, so
    // leaving the stop bit out keeps half a bit time of margin.
    const std::chrono::duration<double> seconds(double(bits) / line_->baud);
    return std::chrono::duration_cast<Clock::duration>(seconds);
}

bool ComPort::Access(const char* portName) const
{
    ComPortInfo info{};
    Inspect(portName, info);
    return info.condition == COMAPI32_PORT_FREE;
}

void ComPort::Inspect(const char* portName, ComPortInfo& info) const
{
    info = ComPortInfo{};
    const int port = PortMap::PortNumber(portName);
    if (port == 0) {
        info.condition = COMAPI32_PORT_NOT_A_PORT;
        return;
    }
    const std::string device = PortMap::DevicePath(port, paths_.portMapFiles);
    // Cut to fit, always NUL-terminated: it is there to be shown.
    const std::size_t shown = std::min(device.size(), sizeof info.device - 1);
    std::memcpy(info.device, device.data(), shown);
    info.device[shown] = '\0';
    const os::PortState state = os::Inspect(device, paths_, device_.get());
    info.condition = state.condition;
    info.sysError = state.sysError;
    info.holderPid = state.holderPid;
}

bool ComPort::Open(const char* portName)
{
    Close();
    const int port = PortMap::PortNumber(portName);
    if (port == 0)
        return false;
    device_ = os::Open(PortMap::DevicePath(port, paths_.portMapFiles), paths_);
    return device_ != nullptr;
}

void ComPort::Close()
{
    device_.reset();
    gone_ = false;
    line_.reset();
    modemLines_.reset();
    awaitingSince_.reset();
    readsFrom_ = {};
}

bool ComPort::SetMode(uint32_t baud, uint32_t dataBits, uint32_t parity, uint32_t stopBits, bool dtr, bool rts)
{
    if (!IsAlive())
        return false;

    const os::LineSettings line{baud, dataBits, parity, stopBits};
    if (line_ != line) {
        line_.reset();  // unknown after a failure
        if (!Check(os::SetLine(*device_, line)))
            return false;
        line_ = line;
    }

    const unsigned wanted = (dtr ? os::Dtr : 0u) | (rts ? os::Rts : 0u);
    const unsigned all = os::Dtr | os::Rts;
    // Until the lines are known, drive both.
    const unsigned changed = modemLines_ ? (*modemLines_ ^ wanted) : all;
    if (changed != 0) {
        modemLines_.reset();
        if (!Check(os::SetModemLines(*device_, wanted & changed, ~wanted & changed & all)))
            return false;
        modemLines_ = wanted;
    }
    return true;
}

void ComPort::Purge()
{
    if (IsAlive())
        Check(os::Purge(*device_));
}

bool ComPort::Transmit(const uint8_t* data, uint32_t length, uint32_t* written)
{
    std::size_t done = 0;
    const auto sentAt = Clock::now();
    bool ok = IsAlive() && (length == 0 || data != nullptr);
    if (ok && length > 0)
        ok = Check(os::Write(*device_, data, length, done));
    if (done > 0) {
        awaitingSince_ = sentAt;
        readsFrom_ = sentAt + EchoDelay();
    }
    if (written != nullptr)
        *written = static_cast<uint32_t>(done);
    return ok;
}

bool ComPort::Receive(uint8_t* buffer, uint32_t maxLength, uint32_t* received)
{
    std::size_t done = 0;
    bool ok = IsAlive() && (maxLength == 0 || buffer != nullptr);
    const auto now = Clock::now();
    if (ok && maxLength > 0 && now >= readsFrom_) {
        ok = Check(os::Read(*device_, buffer, maxLength, done));
        if (done > 0)
            awaitingSince_.reset();
        else if (awaitingSince_)
            readsFrom_ = now + std::min<Clock::duration>((now - *awaitingSince_) / PollSpacingDivisor, MaxPollSpacing);
    }
    if (received != nullptr)
        *received = static_cast<uint32_t>(done);
    return ok;
}

}  // namespace comapi32

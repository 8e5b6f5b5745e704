// Windows serial ports: the communications API on a handle opened without
// sharing, which is how Windows holds a port for one program. The DCB keeps
// the framing with no handshake of any kind, the time-outs make reads return
// at once, and DTR and RTS are driven by EscapeCommFunction, so that the DCB's
// own control of the lines never moves them.
#include "SerialOs.h"

#include <windows.h>
#include <array>
#include <cerrno>
#include <cstdlib>

namespace comapi32::os {

struct Device {
    HANDLE handle = INVALID_HANDLE_VALUE;
    HANDLE claim = nullptr;  // the port's named mutex, see ClaimName
    std::string path;
    DCB settings{};             // as last set on the port
    bool hasModemLines = true;  // false once the driver said it has none
};

namespace {

// Windows' own name for a port, also for COM10 and up.
constexpr char DevicePrefix[] = "\\\\.\\COM";
// The named object a copy of the library holds with a port; in the
// session's namespace, as the port's users are this user's programs.
constexpr char ClaimPrefix[] = "Local\\comapi32-";
// Speed the port is given when it is opened, until the first SetLine.
constexpr DWORD OpenBaud = 9600;
// How long a write may wait for room in the driver's buffer. Our writes are a
// byte or a few; a full buffer means a stuck device.
constexpr DWORD WriteRoomWaitMs = 100;

// Parity and stop-bit codes of the public header, the same numbers as the
// DCB's.
constexpr uint32_t ParitySpace = 4;
constexpr uint32_t StopBitsOne = 0;
constexpr uint32_t StopBitsTwo = 2;

// The rates the Linux file accepts, so a program gets the same answer on both.
constexpr std::array<uint32_t, 19> Rates = {300,    600,    1200,    1800,    2400,   4800,   9600,
                                            19200,  38400,  57600,   115200,  230400, 460800, 500000,
                                            576000, 921600, 1000000, 1500000, 2000000};

bool ValidLine(const LineSettings& line)
{
    bool rate = false;
    for (const uint32_t known : Rates)
        rate = rate || known == line.baud;
    // One and a half stop bits: not on a tty, so not here either.
    const bool stop = line.stopBits == StopBitsOne || line.stopBits == StopBitsTwo;
    return rate && line.dataBits >= 5 && line.dataBits <= 8 && line.parity <= ParitySpace && stop;
}

// The errors a vanished port gives: a pulled USB adapter's handle answers
// every call with one of these.
bool DeviceGone(DWORD error)
{
    switch (error) {
    case ERROR_BAD_COMMAND:
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_INVALID_HANDLE:
    case ERROR_GEN_FAILURE:
    case ERROR_OPERATION_ABORTED:
    case ERROR_FILE_NOT_FOUND:
        return true;
    default:
        return false;
    }
}

Status Failure()
{
    return DeviceGone(GetLastError()) ? Status::Gone : Status::Failed;
}

// The port's name without the device prefix ("COM3"), for QueryDosDevice.
std::string DosName(const std::string& path)
{
    constexpr std::size_t Prefix = sizeof "\\\\.\\" - 1;
    return path.rfind("\\\\.\\", 0) == 0 ? path.substr(Prefix) : path;
}

bool NamedDevice(const std::string& path)
{
    std::array<char, MAX_PATH> target{};
    return QueryDosDeviceA(DosName(path).c_str(), target.data(), static_cast<DWORD>(target.size())) != 0;
}

// The driver refuses a second open of a port by itself, but not every
// system does (wine's ports, pseudo-terminals on the far side, do not): the
// copies of this library also hold a mutex named after the port while they
// have it open. Windows drops it with the last handle, also when the holder
// dies.
std::string ClaimName(const std::string& path)
{
    std::string name = DosName(path);
    for (char& c : name)
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return ClaimPrefix + name;
}

bool Claimed(const std::string& path)
{
    const HANDLE claim = OpenMutexA(SYNCHRONIZE, FALSE, ClaimName(path).c_str());
    if (claim == nullptr)
        return false;
    CloseHandle(claim);
    return true;
}

HANDLE OpenExclusive(const std::string& path)
{
    // No sharing: a second open, by anyone, fails with access denied.
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

bool SamePort(const std::string& a, const std::string& b)
{
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_EQUAL;
}

PortState OpenFailure(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_NAME:
        return {COMAPI32_PORT_NO_DEVICE, ENOENT, 0};
    // A port opened without sharing by another program; Windows does not
    // say which.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return {COMAPI32_PORT_HELD, EBUSY, 0};
    default:
        return {COMAPI32_PORT_ERROR, static_cast<int32_t>(error), 0};
    }
}

bool MakeRaw(Device& device)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(device.handle, &dcb))
        return false;  // not a serial port
    dcb.BaudRate = OpenBaud;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    // Asserted as opening leaves them; from here on only
    // EscapeCommFunction moves them.
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    if (!SetCommState(device.handle, &dcb))
        return false;
    device.settings = dcb;

    // Reads return at once with what has arrived; a write gives up when the
    // driver takes nothing for WriteRoomWaitMs.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = WriteRoomWaitMs;
    return SetCommTimeouts(device.handle, &timeouts) != 0;
}

}  // namespace

void DeviceCloser::operator()(Device* device) const
{
    if (device->handle != INVALID_HANDLE_VALUE) {
        // Pending output of a dead or stuck port would hold the close.
        (void)PurgeComm(device->handle, PURGE_TXABORT | PURGE_TXCLEAR);
        CloseHandle(device->handle);
    }
    // Released last, once the port is free.
    if (device->claim != nullptr)
        CloseHandle(device->claim);
    delete device;
}

std::string DefaultDevicePath(int port)
{
    return DevicePrefix + std::to_string(port);
}

PortState Inspect(const std::string& path, const HostPaths&, const Device* held)
{
    if (held != nullptr && SamePort(held->path, path))
        return {COMAPI32_PORT_HELD_HERE, EBUSY, static_cast<int32_t>(GetCurrentProcessId())};
    // Ports that Windows does not know are told apart without an open.
    if (!NamedDevice(path))
        return {COMAPI32_PORT_NO_DEVICE, ENOENT, 0};
    if (Claimed(path))
        return {COMAPI32_PORT_HELD, EBUSY, 0};
    // Windows has no way to see whether a port is taken but to try: the
    // handle is closed again at once, before anything is set on it.
    const HANDLE handle = OpenExclusive(path);
    if (handle == INVALID_HANDLE_VALUE)
        return OpenFailure(GetLastError());
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    const bool serial = GetCommState(handle, &dcb) != 0;
    CloseHandle(handle);
    if (!serial)
        return {COMAPI32_PORT_NOT_SERIAL, 0, 0};
    return {COMAPI32_PORT_FREE, 0, 0};
}

DeviceHandle Open(const std::string& path, const HostPaths&)
{
    DeviceHandle device(new Device);
    device->path = path;
    device->claim = CreateMutexA(nullptr, FALSE, ClaimName(path).c_str());
    if (device->claim == nullptr || GetLastError() == ERROR_ALREADY_EXISTS)
        return nullptr;  // another copy has it
    device->handle = OpenExclusive(path);
    if (device->handle == INVALID_HANDLE_VALUE)
        return nullptr;
    if (!MakeRaw(*device))
        return nullptr;
    (void)PurgeComm(device->handle, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
    return device;
}

Status SetLine(Device& device, const LineSettings& line)
{
    if (!ValidLine(line))
        return Status::Failed;
    DCB dcb = device.settings;
    dcb.BaudRate = line.baud;
    dcb.ByteSize = static_cast<BYTE>(line.dataBits);
    dcb.Parity = static_cast<BYTE>(line.parity);
    dcb.StopBits = static_cast<BYTE>(line.stopBits);
    dcb.fParity = line.parity != NOPARITY;
    if (!SetCommState(device.handle, &dcb))
        return Failure();
    device.settings = dcb;
    return Status::Ok;
}

Status SetModemLines(Device& device, unsigned raise, unsigned lower)
{
    if (!device.hasModemLines)
        return Status::Ok;
    const std::array<std::pair<unsigned, DWORD>, 4> requests = {{
        {raise & Dtr, SETDTR},
        {raise & Rts, SETRTS},
        {lower & Dtr, CLRDTR},
        {lower & Rts, CLRRTS},
    }};
    for (const auto& [wanted, function] : requests) {
        if (wanted == 0)
            continue;
        if (!EscapeCommFunction(device.handle, function)) {
            const DWORD error = GetLastError();
            // A port without modem lines (wine's over a pseudo-terminal)
            // refuses the request: accepted and ignored, as on Linux.
            if (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_PARAMETER
                || error == ERROR_CALL_NOT_IMPLEMENTED) {
                device.hasModemLines = false;
                return Status::Ok;
            }
            return DeviceGone(error) ? Status::Gone : Status::Failed;
        }
    }
    return Status::Ok;
}

Status Purge(Device& device)
{
    return PurgeComm(device.handle, PURGE_RXABORT | PURGE_RXCLEAR) ? Status::Ok : Failure();
}

Status Write(Device& device, const uint8_t* data, std::size_t length, std::size_t& done)
{
    done = 0;
    while (done < length) {
        DWORD written = 0;
        if (!WriteFile(device.handle, data + done, static_cast<DWORD>(length - done), &written, nullptr))
            return Failure();
        if (written == 0)
            return Status::Failed;  // the write time-out: no room
        done += written;
    }
    return Status::Ok;
}

Status Read(Device& device, uint8_t* buffer, std::size_t length, std::size_t& done)
{
    done = 0;
    DWORD received = 0;
    if (!ReadFile(device.handle, buffer, static_cast<DWORD>(length), &received, nullptr))
        return Failure();
    done = received;
    return Status::Ok;
}

}  // namespace comapi32::os

namespace comapi32 {

// The ports are Windows' own: no map files, and the exclusive open is the
// only lock.
HostPaths HostPaths::Default()
{
    return {};
}

}  // namespace comapi32

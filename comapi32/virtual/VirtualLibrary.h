#pragma once

#include "DirectoryPortHost.h"
#include "VirtualComPort.h"

#include <string>

namespace comvirt {

// The state behind the stand-in library's C functions: the emulated ports,
// shared with other processes through a directory, and set up from that
// directory's "ports.conf" before every AccessCOM, InspectCOM and OpenCOM,
// so an edit of the file takes effect without restarting the program. While
// a port is open the file is read again every ConfigRecheckMs, so that a
// port turned `absent` is lost as an unplugged adapter would be. Calls are
// not recorded: nothing here could read the record.
class VirtualLibrary {
public:
    VirtualLibrary(std::string directory, VirtualComPort::TickSource ticks);

    VirtualComPort& Ports() { return ports_; }
    DirectoryPortHost& Host() { return host_; }

    bool AccessCOM(const char* portName);
    bool OpenCOM(const char* portName);
    void CloseCOM();
    void SetCOMTo(uint32_t readInterval, uint32_t readMultiplier, uint32_t readConstant, uint32_t writeMultiplier,
                  uint32_t writeConstant);
    bool SetModCOM(uint32_t baud, uint32_t dataBits, uint32_t parity, uint32_t stopBits, uint32_t dtr, uint32_t rts);
    void PurgeCOM();
    void TxByteCOM(uint32_t value);
    bool TxDataCOM(const void* buffer, uint32_t length, uint32_t* written);
    bool RxDataCOM(void* buffer, uint32_t maxLength, uint32_t* received);
    // device is the port's path in the state directory ("<dir>/COMn"), or
    // "virtual:COMn" when the directory is not used.
    bool InspectCOM(const char* portName, ComPortInfo* info);
    bool LostCOM();

    static constexpr const char* ConfigFileName = "ports.conf";
    // Often enough that a test edits the file and sees the port go at once
    // in human terms; seldom enough to cost nothing beside the bus.
    static constexpr uint32_t ConfigRecheckMs = 100;

private:
    void ApplyConfig();
    // ApplyConfig when a port is open and the file was last read
    // ConfigRecheckMs ago or more.
    void RecheckConfig();

    // Declared first: the ports give their held port back to it on
    // destruction.
    DirectoryPortHost host_;
    VirtualComPort::TickSource ticks_;
    VirtualComPort ports_;
    uint32_t configReadAtMs_ = 0;
};

}  // namespace comvirt

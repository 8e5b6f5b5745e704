#pragma once

#include "DirectoryPortHost.h"
#include "VirtualComPort.h"

#include <string>

namespace comvirt {

// The state behind the stand-in library's C functions: the emulated ports,
// shared with other processes through a directory, and set up from that
// directory's "ports.conf" before every AccessCOM and OpenCOM, so an edit of
// the file takes effect without restarting the program.
class VirtualLibrary {
public:
    VirtualLibrary(std::string directory, VirtualComPort::TickSource ticks);

    VirtualComPort& Ports() { return ports_; }
    DirectoryPortHost& Host() { return host_; }

    bool AccessCOM(const char* portName);
    bool OpenCOM(const char* portName);
    void CloseCOM();
    void SetCOMTo(uint32_t readInterval, uint32_t readMultiplier, uint32_t readConstant,
                  uint32_t writeMultiplier, uint32_t writeConstant);
    bool SetModCOM(uint32_t baud, uint32_t dataBits, uint32_t parity, uint32_t stopBits, uint32_t dtr,
                   uint32_t rts);
    void PurgeCOM();
    void TxByteCOM(uint32_t value);
    bool TxDataCOM(const void* buffer, uint32_t length, uint32_t* written);
    bool RxDataCOM(void* buffer, uint32_t maxLength, uint32_t* received);

    static constexpr const char* ConfigFileName = "ports.conf";

private:
    void ApplyConfig();

    // Declared first: the ports give their held port back to it on
    // destruction.
    DirectoryPortHost host_;
    VirtualComPort ports_;
};

}  // namespace comvirt

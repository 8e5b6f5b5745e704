#pragma once

#include <string>

// Why a port is or is not available, as the serial library can tell it.
struct PortDiagnosis {
    enum class Condition { Free, NotAPort, NoDevice, NotSerial, NoPermission, Held, HeldHere, Error };

    Condition condition = Condition::Error;
    int sysError = 0;    // the system's error number, 0 when none
    int holderPid = 0;   // the process holding the port, 0 when unknown
    std::string device;  // the device the port's name maps to
};

/*
 * comapi32: a tiny serial-port library with a plain C ABI.
 *
 * The library works on one port per process, the one last opened. Every call
 * comes from one thread. Port names are "COM" followed by one digit; how a
 * name maps to a device is up to the implementation (see the README).
 *
 * Booleans are int32_t: nonzero means true.
 *
 * InspectCOM and LostCOM came after the other nine: a program that must also
 * run with an older library looks them up at run time (dlsym) and does
 * without them when they are missing.
 */
#ifndef COMAPI32_H
#define COMAPI32_H

#include <stdint.h>

#if defined(_WIN32)
#    if defined(COMAPI32_BUILDING)
#        define COMAPI32_API __declspec(dllexport)
#    else
#        define COMAPI32_API __declspec(dllimport)
#    endif
#else
#    define COMAPI32_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* True when the port exists, may be read and written, and no program holds
 * it. Never opens the device, so the modem lines of a free port stay as they
 * are. May be called at any time, also for other ports while one is open. */
COMAPI32_API int32_t AccessCOM(const char* portName);

/* Opens and takes the port; true on success. Any port this process held
 * before must have been closed with CloseCOM. */
COMAPI32_API int32_t OpenCOM(const char* portName);

/* Releases the port. Harmless when none is open. */
COMAPI32_API void CloseCOM(void);

/* Read and write time-outs. With (0xFFFFFFFF, 0, 0, 0, 0) RxDataCOM returns
 * at once with what has already arrived, possibly nothing. */
COMAPI32_API void SetCOMTo(uint32_t readInterval, uint32_t readMultiplier, uint32_t readConstant,
                           uint32_t writeMultiplier, uint32_t writeConstant);

/* Line settings: baud rate, data bits, parity code (0 = none), stop-bit code
 * (0 = one), and the DTR and RTS outputs (nonzero = asserted). True on
 * success. */
COMAPI32_API int32_t SetModCOM(uint32_t baud, uint32_t dataBits, uint32_t parity, uint32_t stopBits, uint32_t dtr,
                               uint32_t rts);

/* Drops every received byte not yet read. */
COMAPI32_API void PurgeCOM(void);

/* Sends the low byte of value at once. */
COMAPI32_API void TxByteCOM(uint32_t value);

/* Sends length bytes back to back. *written (if not NULL) receives the count
 * handed to the driver. True on success. */
COMAPI32_API int32_t TxDataCOM(const void* buffer, uint32_t length, uint32_t* written);

/* Copies at most maxLength bytes already received into buffer. *received is
 * written on every call: 0 when nothing has arrived. True on success. */
COMAPI32_API int32_t RxDataCOM(void* buffer, uint32_t maxLength, uint32_t* received);

/* What InspectCOM finds. */
enum {
    COMAPI32_PORT_FREE = 0,          /* AccessCOM is true */
    COMAPI32_PORT_NOT_A_PORT = 1,    /* the name is not COM1..COM4 */
    COMAPI32_PORT_NO_DEVICE = 2,     /* no device behind the name, or no hardware behind the device */
    COMAPI32_PORT_NOT_SERIAL = 3,    /* the device is not a serial port */
    COMAPI32_PORT_NO_PERMISSION = 4, /* this user may not read and write it */
    COMAPI32_PORT_HELD = 5,          /* another program (or another part of this one) holds it */
    COMAPI32_PORT_HELD_HERE = 6,     /* it is the port this library has open */
    COMAPI32_PORT_ERROR = 7          /* the system refused to say; see sysError */
};

typedef struct ComPortInfo {
    int32_t condition; /* one of the COMAPI32_PORT_ values */
    int32_t sysError;  /* errno-style system reason, 0 when none */
    int32_t holderPid; /* process holding the port, 0 when unknown */
    char device[256];  /* device path the name maps to, NUL-terminated (may be truncated) */
} ComPortInfo;

/* Why a port is or is not available, for messages; never opens the device.
 * The condition is COMAPI32_PORT_FREE exactly when AccessCOM(portName) would
 * be true. device is empty for a name that is not a port. True when *info
 * was filled (false only for a null info). */
COMAPI32_API int32_t InspectCOM(const char* portName, ComPortInfo* info);

/* True when the device of the open port has gone (unplugged, hung up,
 * deleted): every later call on it fails, RxDataCOM with *received 0 and
 * TxByteCOM and PurgeCOM doing nothing, until CloseCOM, which releases it;
 * the port can then be opened again once its device is back. False while
 * the port works or when no port is open. */
COMAPI32_API int32_t LostCOM(void);

#ifdef __cplusplus
}
#endif

#endif /* COMAPI32_H */

#pragma once

#include <termios.h>
#include <string>

// A pseudo-terminal pair for tests: the slave is the device under test, the
// master is the far end of its wire. An extra slave descriptor stays open so
// the pair survives the device under test closing and reopening the slave.
class PtyPair {
public:
    // Throws std::system_error when no pseudo-terminal can be had.
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return slavePath_; }
    int Master() const { return master_; }

    // The slave's settings as its user left them (on a master, termios calls
    // act on the slave).
    termios SlaveSettings() const;
    // The slave's rate in baud, 0 when it is not one of the usual rates.
    unsigned SlaveBaud() const;

    // Whether the slave is set exclusive (further opens refused).
    bool SlaveExclusive() const;

    // Pulls the wire: the slave is hung up and its device node goes away.
    void CloseMaster();
    bool MasterOpen() const { return master_ >= 0; }

private:
    int master_ = -1;
    int slaveKeepAlive_ = -1;
    std::string slavePath_;
};

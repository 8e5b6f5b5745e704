#pragma once

#include "FakeClock.h"
#include "SerialAdapter.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

// A SerialAdapter whose echoes are scripted one per character sent: a byte
// that becomes readable a given number of ms after the character, or none.
// Every call is recorded as a short text so tests can check the exact order.
class ScriptedAdapter final : public SerialAdapter {
public:
    struct Echo {
        std::optional<uint8_t> byte;  // nullopt: no echo
        uint32_t delayMs = 0;
    };

    explicit ScriptedAdapter(FakeClock& clock) : clock_(clock) {}

    void Script(std::vector<Echo> echoes) { script_.assign(echoes.begin(), echoes.end()); }
    const std::vector<std::string>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

    bool AccessCOM(const std::string&) override { return true; }
    bool OpenCOM(const std::string&) override { return true; }
    void CloseCOM() override {}
    void SetCOMTo(uint32_t readInterval, uint32_t readMultiplier, uint32_t readConstant, uint32_t writeMultiplier,
                  uint32_t writeConstant) override
    {
        calls_.push_back("timeouts " + std::to_string(readInterval) + " " + std::to_string(readMultiplier) + " "
                         + std::to_string(readConstant) + " " + std::to_string(writeMultiplier) + " "
                         + std::to_string(writeConstant));
    }
    void SetModCOM(uint32_t baud, uint32_t dataBits, uint32_t parity, uint32_t stopBits, uint32_t dtr,
                   uint32_t rts) override
    {
        calls_.push_back("mode " + std::to_string(baud) + " " + std::to_string(dataBits) + " " + std::to_string(parity)
                         + " " + std::to_string(stopBits) + " " + std::to_string(dtr) + " " + std::to_string(rts));
    }
    void PurgeCOM() override
    {
        calls_.push_back("purge");
        pending_.reset();
    }
    void TxByteCOM(uint8_t value) override
    {
        calls_.push_back("tx " + std::to_string(value));
        Echo next = script_.empty() ? Echo{value, 0} : script_.front();
        if (!script_.empty())
            script_.pop_front();
        if (next.byte)
            pending_ = Pending{*next.byte, clock_.Now() + next.delayMs};
    }
    void TxDataCOM(const uint8_t* data, uint32_t length) override
    {
        for (uint32_t i = 0; i < length; ++i)
            TxByteCOM(data[i]);
    }
    uint32_t RxDataCOM(uint8_t* buffer, uint32_t) override
    {
        if (!pending_ || static_cast<int32_t>(clock_.Now() - pending_->readyAt) < 0)
            return 0;
        buffer[0] = pending_->byte;
        pending_.reset();
        return 1;
    }

private:
    struct Pending {
        uint8_t byte;
        uint32_t readyAt;
    };

    FakeClock& clock_;
    std::deque<Echo> script_;
    std::optional<Pending> pending_;
    std::vector<std::string> calls_;
};

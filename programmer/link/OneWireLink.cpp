#include "OneWireLink.h"

#include "Clock.h"
#include "LinkTiming.h"
#include "SerialAdapter.h"

using namespace LinkTiming;

OneWireLink::OneWireLink(SerialAdapter& adapter, Clock& clock) : adapter_(adapter), clock_(clock) {}

void OneWireLink::PortOpened()
{
    adapter_.SetCOMTo(ReadIntervalImmediate, 0, 0, 0, 0);
}

uint32_t OneWireLink::EchoDeadlineMs()
{
    return EchoTimeoutMs;
}

bool OneWireLink::PollEcho(uint32_t deadline, uint8_t& echo)
{
    // Busy polling: a sleep would cost a scheduler tick per slot.
    // The difference is signed so the comparison survives the counter's wrap.
    do {
        if (adapter_.RxDataCOM(&echo, 1) == 1)
            return true;
    } while (static_cast<int32_t>(clock_.TickCount() - deadline) <= 0);
    return false;
}

bool OneWireLink::TimedEcho(uint32_t sentAt, uint32_t deadline, uint8_t& echo)
{
    const bool arrived = PollEcho(deadline, echo);
    lastEchoMs_ = arrived ? clock_.TickCount() - sentAt : EchoTimeoutMs;
    return arrived;
}

bool OneWireLink::EchoTooSlowForBytes() const
{
    return lastEchoMs_ * SlotsPerByte > EchoTimeoutMs;
}

bool OneWireLink::OneWireReset()
{
    adapter_.SetModCOM(ResetBaud, DataBits, NoParity, OneStopBit, DtrOn, SupplyOn);
    adapter_.PurgeCOM();
    adapter_.TxByteCOM(ResetByte);
    const uint32_t sentAt = clock_.TickCount();
    const uint32_t deadline = sentAt + EchoTimeoutMs;
    uint8_t echo = 0;
    // With no chip the echo is exactly the reset byte; a presence pulse pulls
    // some of its high bits low.
    chipPresent_ = TimedEcho(sentAt, deadline, echo) && echo != ResetByte;
    return chipPresent_;
}

ByteExchange OneWireLink::ExchangeByte(uint8_t value)
{
    adapter_.SetModCOM(SlotBaud, DataBits, NoParity, OneStopBit, DtrOn, SupplyOn);
    adapter_.PurgeCOM();
    // One deadline for the whole byte, not per slot.
    const uint32_t deadline = clock_.TickCount() + EchoTimeoutMs;
    for (uint32_t slot = 0; slot < SlotsPerByte; ++slot) {
        adapter_.TxByteCOM((value & 1) ? WriteOneSlotByte : WriteZeroSlotByte);
        value >>= 1;
        uint8_t echo = 0;
        if (!PollEcho(deadline, echo))
            return {FailedReadResult, false};
        if (echo & 1)
            value |= 0x80;
    }
    return {value, true};
}

void OneWireLink::SetSupply(uint32_t baud, bool on)
{
    adapter_.SetModCOM(baud, DataBits, NoParity, OneStopBit, DtrOn, on ? SupplyOn : SupplyOff);
}

void OneWireLink::Purge()
{
    adapter_.PurgeCOM();
}

void OneWireLink::SendRaw(std::span<const uint8_t> bytes)
{
    adapter_.TxDataCOM(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

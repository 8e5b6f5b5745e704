#include "SteadyClock.h"

#include <chrono>
#include <thread>

uint32_t SteadyClock::TickCount()
{
    using namespace std::chrono;
    const auto sinceOrigin = duration_cast<milliseconds>(steady_clock::now().time_since_epoch());
    return static_cast<uint32_t>(sinceOrigin.count());
}

void SteadyClock::Sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

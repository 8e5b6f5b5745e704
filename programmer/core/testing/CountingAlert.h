#pragma once

#include "AlertSound.h"

// Counts the stop alerts instead of sounding them.
class CountingAlert final : public AlertSound {
public:
    void StopAlert() override { ++count; }
    int count = 0;
};

#pragma once

#include "AlertSound.h"

struct ca_context;

// Plays the sound theme's "dialog-error" event; where no sound server or
// theme answers, falls back to the display's bell.
class SystemAlertSound final : public AlertSound {
public:
    SystemAlertSound();
    ~SystemAlertSound() override;
    SystemAlertSound(const SystemAlertSound&) = delete;
    SystemAlertSound& operator=(const SystemAlertSound&) = delete;

    void StopAlert() override;

private:
    ca_context* context_ = nullptr;
};

#pragma once

#include "AlertSound.h"

// The sound Windows plays for an error box (the "Critical Stop" event).
class WindowsAlertSound final : public AlertSound {
public:
    void StopAlert() override;
};

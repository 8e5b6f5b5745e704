#pragma once

// The sound that goes with an error box; injected so tests can count it.
class AlertSound {
public:
    virtual ~AlertSound() = default;

    // The system's stop alert, played before a validation error is shown.
    virtual void StopAlert() = 0;
};

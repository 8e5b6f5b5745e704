#pragma once

#include "ComChangeNotifier.h"

#include <cstdint>
#include <functional>
#include <utility>

// Stands in for the session bus: a notice reaches this copy when the test
// delivers it, as a posted message would on the next turn of the loop.
class RecordingNotifier final : public ComChangeNotifier {
public:
    static constexpr uint32_t Id = 0xC0DE;

    uint32_t Register(std::function<void()> onChange) override
    {
        onChange_ = std::move(onChange);
        return Id;
    }
    void Post() override { ++posts; }
    bool Listening() const { return static_cast<bool>(onChange_); }
    void Deliver()
    {
        if (onChange_)
            onChange_();
    }

    int posts = 0;

private:
    std::function<void()> onChange_;
};

#include "SystemAlertSound.h"

#include <QApplication>

#include <canberra.h>

namespace {
// Event name of the freedesktop sound theme for an error box.
constexpr const char* ErrorSoundEvent = "dialog-error";
}  // namespace

SystemAlertSound::SystemAlertSound()
{
    if (ca_context_create(&context_) != CA_SUCCESS)
        context_ = nullptr;
}

SystemAlertSound::~SystemAlertSound()
{
    if (context_ != nullptr)
        ca_context_destroy(context_);
}

void SystemAlertSound::StopAlert()
{
    // The sound plays asynchronously; the box that follows is not held up.
    if (context_ != nullptr && ca_context_play(context_, 0, CA_PROP_EVENT_ID, ErrorSoundEvent, nullptr) == CA_SUCCESS)
        return;
    QApplication::beep();
}

#pragma once

#include "ErrorDisplay.h"

// The box for errors that stop a handler: the application title as caption,
// the error icon, one "OK" button (default, and taken by Escape), the text with
// a closing full stop, centred on the screen, modal to the owner. Its loop
// lets timers tick, so a later failure opens its box over this one.
class StandardErrorDisplay : public ErrorDisplay {
public:
    void Show(QWidget* owner, const QString& text) override;
};

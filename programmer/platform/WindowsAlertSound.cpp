#include "WindowsAlertSound.h"

#include <windows.h>

void WindowsAlertSound::StopAlert()
{
    // Plays asynchronously; the box that follows is not held up.
    (void)MessageBeep(MB_ICONHAND);
}

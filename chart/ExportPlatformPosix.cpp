#include "ExportPlatform.h"

// Fontconfig's fonts, no display server.
const char* ExportPlatform::Name()
{
    return "offscreen";
}

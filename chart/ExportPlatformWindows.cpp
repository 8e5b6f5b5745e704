#include "ExportPlatform.h"

// The offscreen platform looks for fonts in Qt's own folder alone on Windows
// and draws every letter as a box; the minimal one, asked to, takes the
// system's fonts through GDI, which every session has, a service's too.
const char* ExportPlatform::Name()
{
    return "minimal:enable_fonts";
}

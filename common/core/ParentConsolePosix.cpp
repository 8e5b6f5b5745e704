#include "ParentConsole.h"

void AttachParentConsole()
{
    // The standard streams are whatever the program was started with.
}

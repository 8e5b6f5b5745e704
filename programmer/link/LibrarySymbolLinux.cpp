#include "LibrarySymbol.h"

#include <dlfcn.h>

void* LibrarySymbol(const char* name)
{
    // Wherever the loader found libcomapi32.so: the program links it.
    return ::dlsym(RTLD_DEFAULT, name);
}

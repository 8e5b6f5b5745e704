#include "OptionalLibraryFunctions.h"

#include <dlfcn.h>

namespace {

constexpr char InspectSymbol[] = "InspectCOM";
constexpr char LostSymbol[] = "LostCOM";

}  // namespace

OptionalLibraryFunctions::InspectFunction OptionalLibraryFunctions::Inspect()
{
    return reinterpret_cast<InspectFunction>(::dlsym(RTLD_DEFAULT, InspectSymbol));
}

OptionalLibraryFunctions::LostFunction OptionalLibraryFunctions::Lost()
{
    return reinterpret_cast<LostFunction>(::dlsym(RTLD_DEFAULT, LostSymbol));
}

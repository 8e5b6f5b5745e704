#include "ProcessPortMap.h"

#include "ScratchDir.h"

#include <cstdlib>
#include <system_error>

namespace {

constexpr char MapFile[] = "comapi32/ports.conf";

const ScratchDir& ConfigDir()
{
    static const ScratchDir dir;
    static const bool adopted = [] {
        if (setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1) != 0)
            throw std::system_error(errno, std::generic_category(), "setenv");
        return true;
    }();
    (void)adopted;
    return dir;
}

}  // namespace

void MapProcessPort(const std::string& portName, const std::string& device)
{
    ConfigDir().Write(MapFile, portName + "=" + device + "\n");
}

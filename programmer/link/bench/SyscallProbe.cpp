// Runs one bus operation many times over the pseudo-terminal rig between two
// marker calls, so that a system-call trace of this thread (count_syscalls.sh)
// shows exactly what each operation costs.
#include "PtyRig.h"

#include "LinkTiming.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

constexpr char BeginMarker[] = "/onewire-syscall-probe/begin";
constexpr char EndMarker[] = "/onewire-syscall-probe/end";
constexpr int UsageError = 64;
constexpr int RigError = 1;

enum class Outcome { Answered, NoAnswer, UnknownOperation };

// A byte has no way to tell a missing echo from a chip sending ones, so it
// always counts as answered.
Outcome RunOnce(PtyRig& rig, const char* operation)
{
    bool answered = true;
    if (std::strcmp(operation, "reset") == 0)
        answered = rig.Link().OneWireReset();
    else if (std::strcmp(operation, "byte") == 0)
        rig.Link().OneWireByte(LinkTiming::ReadSlotByte);
    else if (std::strcmp(operation, "settings") == 0)
        answered = rig.Chip().ReadChipSettings({}).complete;
    else
        return Outcome::UnknownOperation;
    return answered ? Outcome::Answered : Outcome::NoAnswer;
}

}  // namespace

int main(int argc, char** argv)
{
    const long count = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
    if (count <= 0) {
        std::fprintf(stderr, "usage: %s reset|byte|settings COUNT\n", argv[0]);
        return UsageError;
    }
    try {
        PtyRig rig;
        if (!rig.Link().OneWireReset()) {
            std::fprintf(stderr, "no answer from the emulated chip\n");
            return RigError;
        }
        // The first run sets the line up, as the program's first call after
        // opening the port does.
        if (RunOnce(rig, argv[1]) == Outcome::UnknownOperation) {
            std::fprintf(stderr, "usage: %s reset|byte|settings COUNT\n", argv[0]);
            return UsageError;
        }
        long unanswered = 0;
        (void)access(BeginMarker, F_OK);
        for (long i = 0; i < count; ++i) {
            if (RunOnce(rig, argv[1]) == Outcome::NoAnswer)
                ++unanswered;
        }
        (void)access(EndMarker, F_OK);
        // A chip that did not answer in time cut the operation short, which
        // lowers the counts: say so beside them.
        if (unanswered > 0)
            std::fprintf(stderr, "%s: %ld of %ld found no chip in time\n", argv[1], unanswered, count);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return RigError;
    }
    return 0;
}

#!/bin/sh
# System calls per bus operation over the pseudo-terminal rig, by kind.
# Only the thread that runs the link is traced: the emulated chip answers
# from another thread, and strace without -f leaves that one alone.
#
# Usage: count_syscalls.sh [BIN_DIR] [COUNT]
#   BIN_DIR  where onewire_syscall_probe was built (default: build/bin)
#   COUNT    operations traced per kind (default: 1000)
set -eu
bin=${1:-build/bin}
count=${2:-1000}
command -v strace >/dev/null 2>&1 || { echo "strace is needed (apt-get install strace)" >&2; exit 1; }
trace=$(mktemp)
trap 'rm -f "$trace"' EXIT

printf '%-9s %7s %7s %7s %7s %7s %7s %7s %7s\n' \
    operation purge rate lines write echo empty other total
for operation in reset byte settings; do
    if ! strace -qq -o "$trace" "$bin/onewire_syscall_probe" "$operation" "$count"; then
        echo "$operation: the probe failed" >&2
        continue
    fi
    awk -v operation="$operation" -v n="$count" '
        /onewire-syscall-probe\/begin/ { on = 1; next }
        /onewire-syscall-probe\/end/   { on = 0 }
        !on                            { next }
        /^ioctl\([0-9]+, TCFLSH/       { purge++; next }
        /^ioctl\([0-9]+, TCSETS2/      { rate++; next }
        /^ioctl\([0-9]+, TIOCMBI[SC]/  { lines++; next }
        /^write\(/                     { write++; next }
        /^read\(.*= -1 EAGAIN/         { empty++; next }
        /^read\(/                      { echo++; next }
                                       { other++ }
        END {
            total = purge + rate + lines + write + echo + empty + other
            printf "%-9s %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f\n", operation,
                purge / n, rate / n, lines / n, write / n, echo / n, empty / n, other / n, total / n
        }' "$trace"
done

#!/usr/bin/env bash
# End to end: an unprivileged user runs a copy installed by root, beside a
# Tervalo.INI that root left there and this user cannot write. The window must
# start from that file's values, close at once, and keep the user's settings
# in $XDG_CONFIG_HOME/Tervalo/Tervalo.INI; the installed file stays as it was.
# Usage: scripts/e2e-settings.sh [build-dir]
# Exit status 77: not root, or no unprivileged account to run as (skipped).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
skip() { echo "skipped: $*" >&2; exit 77; }
[ "$(id -u)" = 0 ] || skip "needs root to install the copy and switch users"
command -v runuser >/dev/null || skip "runuser not installed"
user=nobody
id "$user" >/dev/null 2>&1 || skip "no user $user"

installed=$(mktemp -d)
home=$(mktemp -d)
errors=$(mktemp)
cleanup() { rm -rf "$installed" "$home" "$errors"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The installed copy: root's folder and root's file, readable by all. The
# virtual library goes beside it: the build folder may sit where the user
# cannot enter (root's home, mode 700).
cp "$build/bin/tervalo_probe" "$installed/Tervalo"
mkdir "$installed/lib"
cp -P "$build"/virtual/libcomapi32.so* "$installed/lib/"
printf '[General]\nLeft=333\nTop=222\nCOM port=0\n' >"$installed/Tervalo.INI"
chmod 755 "$installed" "$installed/Tervalo" "$installed/lib" "$installed"/lib/*
chmod 644 "$installed/Tervalo.INI"
original=$(cat "$installed/Tervalo.INI")
chown "$user" "$home"
runuser -u "$user" -- test -x "$installed/Tervalo" -a -w "$home" ||
  skip "$user cannot reach the temporary folder $(dirname "$installed") (TMPDIR)"

# The user's session: its own configuration folder and virtual ports.
reply=$(printf 'caption\nclose\n' | timeout 30 runuser -u "$user" -- env -i \
  HOME="$home" XDG_CONFIG_HOME="$home/config" QT_QPA_PLATFORM=offscreen \
  LD_LIBRARY_PATH="$installed/lib" COMAPI32_VIRTUAL_DIR="$home/ports" \
  "$installed/Tervalo" 2>"$errors") || fail "the program did not close (status $?): $reply $(cat "$errors")"
grep -q '^box' <<<"$reply" && fail "a box came up: $reply"
[ "$(head -n 1 <<<"$reply")" = "caption Tervalo" ] || fail "unexpected reply: $reply"

saved="$home/config/Tervalo/Tervalo.INI"
[ -f "$saved" ] || fail "no settings in the user's folder"
grep -qx 'Left=333' "$saved" && grep -qx 'Top=222' "$saved" && grep -qx 'COM port=0' "$saved" ||
  { cat "$saved" >&2; fail "the user's file did not start from the installed one"; }
[ "$(cat "$installed/Tervalo.INI")" = "$original" ] || fail "the installed file changed"
echo "ok: closed at once as $user; settings kept in the user's folder, starting from the installed ones"

#!/usr/bin/env bash
# The units' limits on a real kernel: the box test's root (build-dir/box/base.tar)
# with Debian's kernel and this build's packages, made into an ext4 image and
# booted headless under qemu's software emulation (no KVM, no network device).
# A self-test unit in the VM starts the logger on the virtual chip and the web
# page, checks that
#   - tervalo-web's cgroup has the unit's MemoryMax= and a process in that
#     cgroup allocating past it is killed by the cgroup's OOM killer;
#   - its cgroup has the unit's TasksMax= and forks past it are refused;
#   - the logger reaches no network, not even loopback: inside its unit (its
#     sandbox, a probe as the program) an AF_INET socket is refused, and in the
#     running logger's network namespace a connection to the web page's port,
#     open from the VM's own, is refused;
# writes PASS/FAIL lines to the serial console and powers the VM off.
# Usage: box-limits-test.sh build-dir [cpack]   (as root; about 2 min, see docs/developers.md)
# Exit status 77: not root, no base.tar (run the box test first), or a tool
# missing. Everything is under build-dir/box-limits; qemu is killed on every
# way out. systemd runs only inside the VM; the root is touched on the host by
# systemd-nspawn without --boot (apt, as the box test does).
set -euo pipefail
build=$(cd "$1" && pwd)
cpack=${2:-cpack}
work=$build/box-limits
root=$work/root
base=$build/box/base.tar
started=$(date +%s)
phase_started=$started

skip() {
  echo "skipped: $*"
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Each phase's own time, and the total so far.
say() {
  local now
  now=$(date +%s)
  echo "== $* (previous phase $((now - phase_started)) s, total $((now - started)) s)"
  phase_started=$now
}

[ "$(id -u)" -eq 0 ] || skip "not root: systemd-nspawn and mkfs.ext4 -d of a root's files need root"
[ -f "$base" ] || skip "no $base: the box test makes it (ctest -L box)"
if ! command -v qemu-system-x86_64 >/dev/null 2>&1; then
  apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends qemu-system-x86 >/dev/null \
    || skip "qemu-system-x86 could not be installed"
fi
for tool in qemu-system-x86_64 systemd-nspawn mkfs.ext4 flock tar "$cpack"; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool not installed"
done

mkdir -p "$work"
exec 9>"$work/lock"
flock 9

qemu=
unmount_all() {
  local mounts
  mounts=$(awk -v dir="$work/" 'index($2, dir) == 1 { print $2 }' /proc/self/mounts | sort -r)
  [ -z "$mounts" ] || echo "$mounts" | xargs -r -n 1 umount -l
}
cleanup() {
  local status=$?
  if [ -n "$qemu" ]; then
    kill -KILL "$qemu" 2>/dev/null || true
    wait "$qemu" 2>/dev/null || true
  fi
  unmount_all
  echo "box limits test: $(($(date +%s) - started)) s"
  exit $status
}
trap cleanup EXIT
trap 'exit 1' INT TERM

say "the root from $base"
unmount_all
rm -rf "$root" "$work/image.raw"
mkdir -p "$root"
tar -C "$root" --numeric-owner -xf "$base"

say "packages (cpack)"
out=$work/out
rm -rf "$out"
(cd "$build" && "$cpack" -G DEB -B "$out") >"$work/cpack.log" 2>&1 || { tail -n 20 "$work/cpack.log" >&2; fail "cpack"; }
arch=$(dpkg --print-architecture)
mkdir -p "$root/root/packages"
for name in tervalo-headless tervalo-demo; do
  deb=$(find "$out" -maxdepth 1 -name "${name}_*_$arch.deb" | head -n 1)
  [ -n "$deb" ] || fail "cpack made no $name package"
  cp "$deb" "$root/root/packages/"
done

# On the host's network with nothing started (policy-rc.d), as the box test's
# apt step; what apt fetched is kept beside the root for the next run.
say "apt: linux-image-amd64 and the packages (host network, policy-rc.d)"
mkdir -p "$work/archives/partial"
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
systemd-nspawn --directory="$root" --register=no --keep-unit --quiet --pipe \
  --bind="$work/archives:/var/cache/apt/archives" -- sh -c '
  apt-get update &&
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends linux-image-amd64 \
    /root/packages/tervalo-headless_*.deb /root/packages/tervalo-demo_*.deb' \
  >"$work/apt.log" 2>&1 </dev/null || { tail -n 20 "$work/apt.log" >&2; fail "apt in the root"; }
unmount_all
rm -f "$root/usr/sbin/policy-rc.d"
kernel=$(find "$root/boot" -maxdepth 1 -name 'vmlinuz-*' | sort | tail -n 1)
initrd=$(find "$root/boot" -maxdepth 1 -name 'initrd.img-*' | sort | tail -n 1)
{ [ -n "$kernel" ] && [ -n "$initrd" ]; } || fail "no kernel or initrd in the root's /boot"

# --- the VM's own files: the logger on the virtual chip, the self-test -------
echo limits >"$root/etc/hostname"
printf '127.0.0.1\tlocalhost\n127.0.1.1\tlimits\n::1\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
printf '/dev/vda / ext4 rw,errors=remount-ro 0 1\n' >"$root/etc/fstab"
install -D -m 644 "$root/usr/share/tervalo-demo/virtual-chip.conf" \
  "$root/etc/systemd/system/tervalo-log@COM1.service.d/virtual-chip.conf"
# The probe runs as the program of another logger instance: the unit and its
# sandbox are the logger's, only the program differs.
mkdir -p "$root/etc/systemd/system/tervalo-log@PROBE.service.d"
cat >"$root/etc/systemd/system/tervalo-log@PROBE.service.d/probe.conf" <<'EOF'
[Service]
ExecStart=
ExecStart=/usr/local/sbin/limits-net-probe
Restart=no
EOF
cat >"$root/usr/local/sbin/limits-net-probe" <<'EOF'
#!/bin/bash
# The web page's port on loopback, from inside the logger's unit; the outcome
# goes to standard error, which the unit sends to the journal.
if (exec 3<>/dev/tcp/127.0.0.1/8080) 2>/dev/null; then
  echo "probe: connected to 127.0.0.1:8080" >&2
else
  echo "probe: $( (exec 3<>/dev/tcp/127.0.0.1/8080) 2>&1)" >&2
fi
echo "probe: interfaces $(awk -F: 'NR > 2 { gsub(/ /, "", $1); printf "%s ", $1 }' /proc/self/net/dev)" >&2
EOF
cat >"$root/usr/local/sbin/limits-self-test" <<'EOF'
#!/bin/bash
# At boot in the VM: the units' limits, PASS or FAIL on the serial console.
set -u
console=/dev/ttyS0
say() { echo "LIMITS: $*" >"$console"; }
failed=0
check() { # what, then a command that succeeds when it holds
  local what=$1
  shift
  if "$@"; then say "PASS $what"; else say "FAIL $what"; failed=1; fi
}
events() { awk -v key="$2" '$1 == key { print $2 }' "$1"; }
port_open() { (exec 3<>/dev/tcp/127.0.0.1/8080) 2>/dev/null; }

say "kernel $(uname -r), $(nproc) CPUs, $(awk '/MemTotal/ { print int($2 / 1024) }' /proc/meminfo) MB"
systemctl start tervalo-log@COM1.service tervalo-web.service
for _ in $(seq 240); do port_open && break; sleep 0.5; done
check "tervalo-web listens on 127.0.0.1:8080 (seen from the VM's own network)" port_open

web=/sys/fs/cgroup$(systemctl show -p ControlGroup --value tervalo-web.service)
unit_memory=$(systemctl show -p MemoryMax --value tervalo-web.service)
cgroup_memory=$(cat "$web/memory.max")
say "tervalo-web MemoryMax=$unit_memory, $web/memory.max $cgroup_memory"
check "memory.max is the unit's MemoryMax= (a number, not infinity)" \
  test "$cgroup_memory" = "$unit_memory" -a "$unit_memory" != infinity
# A process in the unit's cgroup that takes memory without end (tail keeps
# every byte of a file with no line end). The kernel's OOM report names the
# cgroup and its limit; systemd then stops the unit (OOMPolicy=stop) and
# Restart= brings it back.
restarts_before=$(systemctl show -p NRestarts --value tervalo-web.service)
bash -c "echo \$\$ >$web/cgroup.procs && exec tail /dev/zero" >/dev/null 2>&1
hog_status=$?
report=$(dmesg -t | grep -A 100 'tail invoked oom-killer')
limit=$(echo "$report" | sed -n 's/^memory: usage [0-9]*kB, limit \([0-9]*\)kB.*/\1/p' | tail -n 1)
say "a hog in the cgroup: status $hog_status; kernel: $(echo "$report" | grep -E '^(memory: usage|oom-kill:|Memory cgroup out of memory)' | tr '\n' ' ')"
check "the hog was killed (SIGKILL) by the OOM killer of tervalo-web's cgroup" \
  test "$hog_status" = 137 -a -n "$(echo "$report" | grep "oom_memcg=${web#/sys/fs/cgroup},")"
check "the cgroup's limit in the kernel's report is MemoryMax= ($limit kB)" test "$((${limit:-0} * 1024))" = "$unit_memory"
say "tervalo-web: Result=$(systemctl show -p Result --value tervalo-web.service)"
for _ in $(seq 120); do
  [ "$(systemctl show -p NRestarts --value tervalo-web.service)" -gt "$restarts_before" ] && port_open && break
  sleep 0.5
done
check "tervalo-web is back by itself (Restart=) and answers" \
  test "$(systemctl show -p NRestarts --value tervalo-web.service)" -gt "$restarts_before" -a -e "$web/pids.max"
check "tervalo-web answers after the restart" port_open

unit_tasks=$(systemctl show -p TasksMax --value tervalo-web.service)
cgroup_tasks=$(cat "$web/pids.max")
say "tervalo-web TasksMax=$unit_tasks, $web/pids.max $cgroup_tasks"
check "pids.max is the unit's TasksMax= (a number, not infinity)" \
  test "$cgroup_tasks" = "$unit_tasks" -a "$unit_tasks" != infinity
# A process in the unit's cgroup forks sleepers until a fork is refused.
refusals_before=$(events "$web/pids.events" max)
forks=$(perl -e '
  open(my $procs, ">", "'"$web"'/cgroup.procs") or die; print $procs $$; close $procs;
  my @children;
  while (1) {
    my $pid = fork;
    if (!defined $pid) { print scalar(@children), " forks, then: $!\n"; last }
    if ($pid == 0) { sleep 600; exit 0 }
    push @children, $pid;
    last if @children > 10000;
  }
  open(my $current, "<", "'"$web"'/pids.current"); my $n = <$current>; chomp $n;
  print "pids.current $n\n";
  kill "KILL", @children; waitpid($_, 0) for @children;')
refusals_after=$(events "$web/pids.events" max)
say "forks in the cgroup: $(echo "$forks" | tr '\n' ' ')pids.events max $refusals_before -> $refusals_after"
current=$(echo "$forks" | sed -n 's/^pids.current //p')
check "forks past TasksMax= were refused (EAGAIN) with the cgroup at its limit" \
  test "$refusals_after" -gt "$refusals_before" -a "${current:-0}" = "$cgroup_tasks"
check "tervalo-web still answers after both" port_open

# The logger: the running one's network namespace, and a probe in its unit.
# The VM has no network device: a dummy interface stands for one, in the
# VM's own namespace only.
modprobe dummy numdummies=1 # systemd's modprobe.d asks for none
check "the VM's own namespace has an interface besides loopback (dummy0)" grep -q 'dummy0:' /proc/1/net/dev
for _ in $(seq 120); do
  logger=$(systemctl show -p MainPID --value tervalo-log@COM1.service)
  [ "${logger:-0}" != 0 ] && break
  sleep 0.5
done
say "tervalo-log@COM1: MainPID $logger, $(systemctl show -p PrivateNetwork -p RestrictAddressFamilies tervalo-log@COM1.service | tr '\n' ' ')"
check "the logger runs (tervalo-log@COM1, MainPID $logger)" test "${logger:-0}" != 0
check "the logger has a network namespace of its own" \
  test "$(readlink /proc/"$logger"/ns/net)" != "$(readlink /proc/1/ns/net)"
interfaces=$(awk -F: 'NR > 2 { gsub(/ /, "", $1); printf "%s ", $1 }' /proc/"$logger"/net/dev)
say "the logger's interfaces: $interfaces"
check "the logger's namespace has loopback only" test "$interfaces" = "lo "
# shellcheck disable=SC2016 # expanded by the shell in the logger's namespace
attempt=$(nsenter --net=/proc/"$logger"/ns/net bash -c '(exec 3<>/dev/tcp/127.0.0.1/8080) 2>&1; echo "status $?"')
say "from the logger's namespace to 127.0.0.1:8080: $(echo "$attempt" | tr '\n' ' ')"
refused_there_only() { port_open && grep -Eq 'connect: (Connection refused|Network is unreachable)' <<<"$attempt"; }
check "from the logger's namespace 127.0.0.1:8080 is not reached (from the VM's own it is)" refused_there_only
check "tervalo-web answers, for the probe's attempt" port_open
systemctl start tervalo-log@PROBE.service
for _ in $(seq 60); do
  probe=$(journalctl -o cat -u tervalo-log@PROBE.service | grep '^probe:')
  [ "$(echo "$probe" | grep -c '^probe: interfaces')" = 0 ] || break
  sleep 0.5
done
say "in the logger's unit: $(echo "$probe" | tr '\n' ' ')"
check "in the logger's unit an AF_INET socket is refused (RestrictAddressFamilies=AF_UNIX)" \
  grep -q 'Address family not supported' <<<"$probe"
check "in the logger's unit there is loopback only (PrivateNetwork=yes)" grep -Eqx 'probe: interfaces lo ?' <<<"$probe"

if [ "$failed" = 0 ]; then say "DONE all passed"; else say "DONE some failed"; fi
EOF
chmod 755 "$root/usr/local/sbin/limits-self-test" "$root/usr/local/sbin/limits-net-probe"
# Pulled in from the kernel's command line (systemd.wants=): the image boots
# as the box's root otherwise would.
cat >"$root/etc/systemd/system/limits-self-test.service" <<'EOF'
[Unit]
Description=The units' limits, checked at boot
# The VM goes down however the test ends.
SuccessAction=poweroff-force
FailureAction=poweroff-force

[Service]
Type=oneshot
ExecStart=/usr/local/sbin/limits-self-test
TimeoutStartSec=600
EOF
say "ext4 image (mkfs.ext4 -d)"
cp "$kernel" "$work/vmlinuz"
cp "$initrd" "$work/initrd.img"
mkfs.ext4 -q -F -L root -d "$root" "$work/image.raw" 3G >"$work/mkfs.log" 2>&1 \
  || { cat "$work/mkfs.log" >&2; fail "mkfs.ext4"; }

say "boot under qemu (software emulation, no network device)"
console=$work/console.log
rm -f "$console"
qemu-system-x86_64 -accel tcg -cpu max -smp 4 -m 1024 -display none -monitor none -nic none \
  -no-reboot -serial "file:$console" \
  -kernel "$work/vmlinuz" -initrd "$work/initrd.img" \
  -append "root=/dev/vda rw console=ttyS0 panic=-1 systemd.wants=limits-self-test.service" \
  -drive "file=$work/image.raw,format=raw,if=virtio" >"$work/qemu.log" 2>&1 &
qemu=$!
deadline=$(($(date +%s) + 900))
while kill -0 "$qemu" 2>/dev/null; do
  [ "$(date +%s)" -lt "$deadline" ] || { tail -n 30 "$console" >&2; fail "the VM did not power off within 900 s"; }
  sleep 1
done
wait "$qemu" || true
qemu=
say "the VM powered off"
results=$(tr -d '\r' <"$console" | grep '^LIMITS: ' | sed 's/^LIMITS: //' || true)
echo "$results"
grep -qx 'DONE all passed' <<<"$results" || { tail -n 40 "$console" >&2; fail "the limits are not all held (console: $console)"; }
grep -q '^FAIL' <<<"$results" && fail "a check failed"
echo "ok: tervalo-web held to MemoryMax= and TasksMax=, the logger reaching no network," \
  "in $(($(date +%s) - started)) s"

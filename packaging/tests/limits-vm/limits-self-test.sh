#!/bin/bash
# At boot in the VM (/usr/local/sbin/limits-self-test, started by
# limits-self-test.service): the units' limits, PASS or FAIL on the serial
# console. Installed there by box-limits-test.sh.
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

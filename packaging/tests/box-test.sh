#!/usr/bin/env bash
# The packages on a Debian 12 box under a real systemd: a root made with
# debootstrap in build-dir/box, booted with systemd-nspawn (systemd as its
# PID 1, entered with nsenter), on the host's network only while apt fetches
# (no service can start then: nothing runs but apt, and policy-rc.d says no),
# then on a private network. The box commands of the README and docs/ (the blocks marked
# "<!-- box: NAME -->") are run as they stand, and then: the log's bytes, the
# report, the web page's metrics, a local broker with passwords and
# tervalo-mqtt@localhost, the journal's words for a port with no chip, a
# restart, a stop while a reader holds the log, kill -9, a reboot that catches
# up the report's missed run, removal (nothing left running), reinstall
# (everything back), purge (no link left dangling) and the upgrade from the
# single package of 1.0.0.
# Usage: box-test.sh build-dir version [cpack]
# Exit status 77: not root, a tool it needs is missing, or the build's prefix
# is not /usr (its packages' units and drop-ins name /usr): skipped.
# Safety: systemd runs only inside the box's root, which has its own /tmp;
# everything is under build-dir/box; the box is stopped on every way out.
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
cpack=${3:-cpack}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
readme=$source_dir/README.md
work=$build/box
root=$work/root
started=$(date +%s)
test_name="box test"
# skip, fail, say, take_lock, unmount_all, apt_in_root, name_host, make_packages
# shellcheck source=box-common.sh
source "$source_dir/packaging/tests/box-common.sh"

need_root "debootstrap and systemd-nspawn need root"
need_tools debootstrap systemd-nspawn nsenter dpkg-deb flock tar "$cpack"
[ -d /sys/fs/cgroup ] || skip "no cgroup file system"
need_usr_prefix
take_lock

# --- the box's life: boot, enter, stop --------------------------------------
nspawn=
leader=
cgroup_name=tervalo-box-$$
cgroup_dirs=()

# nspawn takes the cgroup it is started in as the container's own
# (--keep-unit); started in the host's root cgroup it would spread its
# cgroups over the roots of the hierarchies. It gets one of its own.
own_cgroup() {
  local hierarchy
  for hierarchy in /sys/fs/cgroup/systemd /sys/fs/cgroup/unified /sys/fs/cgroup; do
    [ -f "$hierarchy/cgroup.procs" ] || continue
    mkdir -p "$hierarchy/$cgroup_name"
    cgroup_dirs+=("$hierarchy/$cgroup_name")
    echo $$ >"$hierarchy/$cgroup_name/cgroup.procs"
    # a pure cgroup2 host has the one hierarchy only
    [ "$hierarchy" != /sys/fs/cgroup/systemd ] || continue
    [ ! -f /sys/fs/cgroup/cgroup.controllers ] || break
  done
}
leave_cgroup() {
  local dir hierarchy
  for dir in "${cgroup_dirs[@]}"; do
    hierarchy=$(dirname "$dir")
    echo $$ >"$hierarchy/cgroup.procs" 2>/dev/null || true
    # The box's last processes may take a moment to leave their cgroups.
    for _ in $(seq 50); do
      find "$dir" -depth -type d -exec rmdir {} \; 2>/dev/null || true
      [ -d "$dir" ] || break
      sleep 0.1
    done
    [ ! -d "$dir" ] || echo "cgroup $dir left: $(find "$dir" -name cgroup.procs -exec cat {} + | tr '\n' ' ')" >&2
  done
}

in_box() {
  nsenter --target "$leader" --mount --uts --ipc --net --pid --cgroup -- \
    env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 HOME=/root \
    TERM=dumb DEBIAN_FRONTEND=noninteractive "$@"
}
box_sh() { in_box sh -c "$1"; }

boot() {
  say "boot"
  systemd-nspawn --directory="$root" --register=no --keep-unit --boot --private-network \
    --console=passive --quiet --machine=tervalo-box >>"$work/console.log" 2>&1 &
  nspawn=$!
  leader=
  local child
  for _ in $(seq 100); do
    # PID 1 of the box's own PID namespace (nspawn's first child may still be
    # the helper that makes it).
    for child in $(pgrep -P "$nspawn" || true); do
      if awk '$1 == "NSpid:" && $NF == 1 && NF > 2 { found = 1 } END { exit !found }' "/proc/$child/status" 2>/dev/null \
        && [[ $(readlink "/proc/$child/exe" 2>/dev/null) == */systemd ]]; then
        leader=$child
      fi
    done
    [ -z "$leader" ] || break
    kill -0 "$nspawn" 2>/dev/null || { tail -n 20 "$work/console.log" >&2; fail "systemd-nspawn ended"; }
    sleep 0.1
  done
  [ -n "$leader" ] || fail "no PID 1 in the box"
  # Until systemd has its own /run up, systemctl cannot reach it: asked again.
  local state=
  for _ in $(seq 120); do
    state=$(timeout 60 nsenter --target "$leader" --mount --pid -- /bin/systemctl is-system-running --wait 2>/dev/null || true)
    case $state in "" | offline) sleep 0.5 ;; *) break ;; esac
  done
  [ "$state" = running ] || {
    box_sh 'systemctl --failed --no-pager' >&2 || true
    fail "the box is '$state' after boot"
  }
}

# A clean power-off from inside; what does not go in time is killed, with the
# whole box, through its PID 1.
power_off() {
  [ -n "$nspawn" ] || return 0
  if kill -0 "$nspawn" 2>/dev/null; then
    in_box systemctl poweroff >/dev/null 2>&1 || true
    for _ in $(seq 300); do
      kill -0 "$nspawn" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$nspawn" 2>/dev/null; then
      kill -KILL "$leader" 2>/dev/null || true
      kill -KILL "$nspawn" 2>/dev/null || true
    fi
  fi
  wait "$nspawn" 2>/dev/null || true
  nspawn=
}

# On every way out (finish, box-common.sh).
stop() {
  power_off
  unmount_all
  leave_cgroup
  rmdir "/run/systemd/nspawn/propagate/$(basename "$root")" 2>/dev/null || true
}

# Waits up to $2 seconds for the shell condition $3 in the box.
wait_for() {
  local what=$1 seconds=$2 condition=$3
  for _ in $(seq $((seconds * 5))); do
    box_sh "$condition" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  fail "$what: not within $seconds s"
}

# The commands of the block marked <!-- box: NAME --> in the README or a
# guide in docs/, run in the box one by one as a user types them (sudo is
# the box's root already).
readme_block() {
  awk -v mark="<!-- box: $1 -->" '
    FNR == 1 { found = 0; inside = 0 }
    $0 == mark { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    found && inside && NF { print }' "$readme" "$source_dir"/docs/*.md
}
run_readme() {
  local name=$1 commands line
  commands=$(readme_block "$name")
  [ -n "$commands" ] || fail "no guide has the box block '$name'"
  while IFS= read -r line; do
    echo "\$ $line"
    box_sh "cd /root/packages && $line" || fail "the guide's command failed: $line"
  done <<<"$commands"
}

# Every command the README's tour and the box's guides give an admin (the
# sudo lines of their command blocks) is one of the blocks this test runs;
# broker.lan, the broker's host there, is localhost here.
box_commands=$(for name in box-install box-logger box-web box-mqtt; do readme_block "$name"; done)
untested=$(awk 'FNR == 1 { inside = 0 } /^```/ { inside = !inside; next } inside && /^sudo / { print }' \
  "$readme" "$source_dir"/docs/{headless,web,mqtt}.md \
  | sed 's/broker\.lan/localhost/g' | while IFS= read -r line; do
    grep -qxF -- "$line" <<<"$box_commands" || echo "$line"
  done)
[ -z "$untested" ] || fail "the guides give commands this test does not run: $untested"

# --- the root, cached ------------------------------------------------------
# The mirror is the one this machine's apt uses for bookworm.
mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
  | awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' || true)
if [ -z "$mirror" ]; then
  mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '
    /^URIs:/ { uri = $2 } /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == "bookworm") suite = 1 }
    /^$/ { if (suite && uri) { print uri; exit } uri = ""; suite = 0 }
    END { if (suite && uri) print uri }' | head -n 1 || true)
fi
[ -n "$mirror" ] || skip "no bookworm mirror among this machine's apt sources"
extra=mosquitto,mosquitto-clients,curl,ca-certificates
base=$work/base.tar
key="bookworm $mirror systemd,systemd-sysv,dbus $extra 1"

unmount_all
rm -rf "$root"
if [ ! -f "$base" ] || [ "$(cat "$base.key" 2>/dev/null)" != "$key" ]; then
  say "debootstrap from $mirror"
  rm -f "$base" "$base.key"
  debootstrap --variant=minbase --include=systemd,systemd-sysv,dbus bookworm "$root" "$mirror" \
    >"$work/debootstrap.log" 2>&1 || { tail -n 20 "$work/debootstrap.log" >&2; fail "debootstrap"; }
  unmount_all
  apt_in_root "$work/apt.log" "apt in the box" -- \
    sh -c "apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${extra//,/ }"
  tar -C "$root" --numeric-owner -cf "$base.part" .
  mv "$base.part" "$base"
  echo "$key" >"$base.key"
else
  say "the root from $base"
  mkdir -p "$root"
  tar -C "$root" --numeric-owner -xf "$base"
fi
name_host box
# A user says yes at apt's prompt; what apt fetched on the host's network
# stays for the installs on the private one.
printf 'APT::Get::Assume-Yes "true";\nBinary::apt::APT::Keep-Downloaded-Packages "true";\n' \
  >"$root/etc/apt/apt.conf.d/90box-test"
# sudo as the guides write it: the box's commands run as root already.
printf '#!/bin/sh\nexec "$@"\n' >"$root/usr/local/bin/sudo"
chmod 755 "$root/usr/local/bin/sudo"

# --- the packages: this build's, and the single package of 1.0.0 -----------
say "packages"
packages=$root/root/packages
make_packages "$packages"
# 1.0.0 held everything in one package, tervalo, with no scripts for the
# services. Its box half is made again from today's files under that name
# (the windows are left out: their libraries are not in the box).
old=$work/old
rm -rf "$old"
mkdir -p "$old"
repack() { # from-package to-name depends
  local from=$1 to=$2 depends=$3 tree=$old/$2
  dpkg-deb -R "$out/${from}_${version}_$arch.deb" "$tree"
  rm -f "$tree/DEBIAN/prerm" "$tree/DEBIAN/postrm" "$tree/DEBIAN/postinst"
  if [ "$from" != "$to" ]; then
    mv "$tree/usr/share/doc/$from" "$tree/usr/share/doc/$to"
    mv "$tree/usr/share/lintian/overrides/$from" "$tree/usr/share/lintian/overrides/$to"
  fi
  sed -i -e "s/^Package: .*/Package: $to/" -e 's/^Version: .*/Version: 1.0.0/' -e '/^Breaks:/d' -e '/^Replaces:/d' \
    -e '/^Recommends:/d' -e "s/^Depends: tervalo-headless (= [^)]*)/Depends: $depends/" "$tree/DEBIAN/control"
  dpkg-deb -b --root-owner-group "$tree" "$packages/${to}_1.0.0_$arch.deb" >/dev/null
}
repack tervalo-headless tervalo libjs-dygraphs
repack tervalo-demo tervalo-demo "tervalo (= 1.0.0)"

# --- apt on the host's network, nothing started ------------------------------
say "apt fetches (host network, policy-rc.d)"
apt_in_root "$work/apt.log" "apt-get install --download-only" -- sh -c "
  cd /root/packages &&
  apt-get install --simulate --no-install-recommends ./tervalo-headless_${version}_$arch.deb ./tervalo-demo_${version}_$arch.deb >simulate.txt &&
  apt-get install --download-only -y --no-install-recommends ./tervalo-headless_${version}_$arch.deb ./tervalo-demo_${version}_$arch.deb"
would=$(sed -n 's/^Inst \([^ ]*\) .*/\1/p' "$packages/simulate.txt")
echo "a headless box gets $(echo "$would" | wc -l) packages: $(echo "$would" | tr '\n' ' ')"
if echo "$would" | grep -E -x 'libqt6(gui|widgets|svg|dbus)6|libcanberra0|libgl1|libx11-6|tervalo'; then
  fail "the headless packages pull in the display's libraries"
fi

# --- on the private network from here on ------------------------------------
own_cgroup
boot

say "install (guide block box-install)"
run_readme box-install
box_sh 'systemctl is-enabled tervalo-web.service averlin-report.timer' || fail "not enabled on install"
wait_for "tervalo-web started on install" 10 'systemctl is-active tervalo-web.service averlin-report.timer'
# shellcheck disable=SC2016 # the box's shell reads the fields
box_sh '! dpkg-query -W -f "\${Package}\n" | grep -E "^libqt6(gui|widgets)6"' || fail "Qt Gui installed on the box"
for program in tervalo-cli tervalo-web tervalo-mqtt; do
  box_sh "ldd /usr/bin/$program | grep -q libQt6Core && ! ldd /usr/bin/$program | grep -E -q 'libQt6(Gui|Widgets|DBus)'" \
    || fail "$program in the box links more than Qt Core"
done
box_sh '! ldd /usr/bin/averlin-report' >/dev/null 2>&1 || fail "averlin-report links shared libraries"
# The timer runs from the install on: with no log yet the report is skipped,
# not failed.
box_sh 'systemctl start averlin-report.service; ! systemctl is-failed averlin-report.service' >/dev/null \
  || fail "the report failed before the logger made its log"

say "a port with no chip: the journal says why"
box_sh 'install -D -m 644 /usr/share/tervalo-demo/virtual-chip.conf /etc/systemd/system/tervalo-log@COM3.service.d/virtual-chip.conf &&
  systemctl daemon-reload && systemctl start tervalo-log@COM3.service'
wait_for "the journal's words for COM3" 20 'journalctl -u tervalo-log@COM3.service | grep -q "Device is not found on COM3."'
# The virtual library kept its ports in the service's state directory
# (a link under DynamicUser=), not in memory.
box_sh '[ -L /var/lib/tervalo-demo ] && [ -e /var/lib/private/tervalo-demo/COM3.lock ]' \
  || fail "the virtual library did not use its state directory /var/lib/tervalo-demo"
if box_sh 'journalctl -u tervalo-log@COM3.service | grep "comapi32 (virtual)"'; then
  fail "the virtual library refused its state directory"
fi
box_sh 'systemctl stop tervalo-log@COM3.service && rm -r /etc/systemd/system/tervalo-log@COM3.service.d && systemctl daemon-reload'

say "the logger on the virtual chip (guide block box-logger)"
run_readme box-logger
log=/var/lib/tervalo/История.txt
lines() { box_sh "wc -l <$log" 2>/dev/null || echo 0; }
wait_for "two readings in the log" 40 "[ \$(wc -l <$log) -ge 2 ]"
# Every line whole: "dd.MM.yyyy HH:mm:ss T" CR LF, a room's temperature.
check_log() {
  box_sh "LC_ALL=C awk '!/^[0-3][0-9][.][01][0-9][.]20[0-9][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9] -?[0-9]+\r\$/ { bad++ }
    END { exit bad > 0 }' $log" || { box_sh "od -c $log | tail -n 5" >&2; fail "a line of the log is not whole ($1)"; }
  [ "$(box_sh "tail -c 2 $log | od -An -c | tr -d ' '")" = '\r\n' ] || fail "the log does not end in CR LF ($1)"
  box_sh "awk '{ if (\$3 < 10 || \$3 > 35) exit 1 }' $log" || fail "a reading far from the room's ($1)"
}
check_log "logging"

say "the report"
box_sh 'systemctl start averlin-report.service' || fail "averlin-report.service"
box_sh "mkdir -p /tmp/report && cp $log /tmp/report/ && cd /tmp/report && averlin-report >/dev/null && cmp -s t.txt /var/lib/tervalo/t.txt" \
  || fail "t.txt is not the report of the log"
box_sh 'systemctl list-timers --no-pager averlin-report.timer | grep -q averlin-report.service' || fail "the timer waits for nothing"

say "the web page (guide block box-web)"
run_readme box-web
wait_for "the metrics of the log" 10 "curl -sf http://127.0.0.1:8080/metrics | grep -q '^tervalo_temperature_celsius{log=\"$log\"} '"
readings=$(box_sh "curl -sf http://127.0.0.1:8080/metrics" | sed -n 's/^tervalo_log_readings_total{[^}]*} //p')
[ "${readings:-0}" -ge 2 ] || fail "/metrics counts $readings readings"
box_sh "curl -sf http://127.0.0.1:8080/ | grep -q '<html'" || fail "no page at /"

say "a local broker with passwords, tervalo-mqtt@localhost (guide block box-mqtt)"
commands=$(readme_block box-mqtt)
[ -n "$commands" ] || fail "no guide has the box block 'box-mqtt'"
while IFS= read -r line; do
  echo "\$ $line"
  case $line in
    *systemd-ask-password*) # typed at the prompt
      printf 'cellar-secret\n' | in_box script -qec "$line" /dev/null >/dev/null || fail "the guide's command failed: $line" ;;
    mosquitto_sub*) subscription=$line ;;
    *) box_sh "$line" >/dev/null || fail "the guide's command failed: $line" ;;
  esac
done <<<"$commands"
[ -n "${subscription:-}" ] || fail "the MQTT guide subscribes to nothing"
wait_for "tervalo-mqtt@localhost running" 10 'systemctl is-active tervalo-mqtt@localhost.service'
published=$(box_sh "timeout 20 $subscription" || true)
echo "$published"
echo "$published" | grep -E -q '^tervalo/[^ ]+/temperature -?[0-9]+$' || fail "no reading on the broker"
echo "$published" | grep -q '^tervalo/[^ ]*/availability online$' || fail "not online on the broker"
box_sh 'timeout 10 mosquitto_sub -h localhost -u box -P cellar-secret -t "homeassistant/#" -C 1 -v' \
  | grep -q '"device"' || fail "no Home Assistant discovery on the broker"
box_sh 'timeout 5 mosquitto_sub -h localhost -u box -P wrong -t "tervalo/#" -C 1' >/dev/null 2>&1 \
  && fail "the broker lets a wrong password in"

say "restart"
before=$(lines)
box_sh 'systemctl restart tervalo-log@COM1.service'
wait_for "a reading after the restart" 30 "[ \$(wc -l <$log) -gt $before ]"
check_log "restart"

say "stop while a reader holds the log"
box_sh "flock -s $log sleep 14 >/dev/null 2>&1 &"
sleep 12
before=$(lines)
box_sh 'systemctl stop tervalo-log@COM1.service' || fail "stop"
after=$(lines)
[ "$after" -gt "$before" ] || fail "the reading waiting for the reader was lost at the stop ($before, then $after lines)"
box_sh 'systemctl show -p Result --value tervalo-log@COM1.service' | grep -qx success || fail "the stop did not end well"
if box_sh 'journalctl -u tervalo-log@COM1.service | grep "could not be logged"'; then fail "readings lost at the stop"; fi
check_log "stop"
box_sh 'systemctl start tervalo-log@COM1.service'

say "kill -9"
before=$(lines)
box_sh 'systemctl kill --signal=KILL tervalo-log@COM1.service'
wait_for "the logger back after kill -9" 30 "systemctl is-active tervalo-log@COM1.service && [ \$(wc -l <$log) -gt $before ]"
check_log "kill -9"

say "reboot, with a report missed while off"
# The timer's last run as if the box had been off through two of its slots.
# (The box shares the host's kernel, and with it the boot ID: the journal is
# read from a time, not by boot.)
box_sh 'touch -c -d "-25 min" /var/lib/systemd/timers/stamp-averlin-report.timer'
off_at=$(box_sh 'date +%s')
power_off
boot
for unit in tervalo-log@COM1.service tervalo-web.service tervalo-mqtt@localhost.service mosquitto.service averlin-report.timer; do
  wait_for "$unit back after the reboot" 20 "systemctl is-active $unit"
done
# The broker on the box is ready before the publisher starts.
broker_ready=$(box_sh 'systemctl show -p ActiveEnterTimestampMonotonic --value mosquitto.service')
publisher_started=$(box_sh 'systemctl show -p ExecMainStartTimestampMonotonic --value tervalo-mqtt@localhost.service')
[ "$publisher_started" -gt "$broker_ready" ] \
  || fail "tervalo-mqtt@localhost started at $publisher_started us, before the box's broker was ready at $broker_ready us"
wait_for "the missed report made at boot" 20 "journalctl -u averlin-report.service --since @$off_at | grep -q 'Finished\\|Deactivated successfully'"
before=$(lines)
wait_for "readings after the reboot" 30 "[ \$(wc -l <$log) -gt $before ]"
check_log "reboot"

say "remove"
kept=$(lines)
box_sh 'apt-get remove -y tervalo-demo tervalo-headless >/dev/null' || fail "apt-get remove"
# (The box has no procps: its programs are found by their files.)
# shellcheck disable=SC2016 # the box's shell expands it
running='for process in /proc/[0-9]*; do readlink "$process/exe"; done 2>/dev/null | grep -E "/(tervalo|averlin)"'
left=$(box_sh "$running" || true)
[ -z "$left" ] || fail "left running after removal: $left"
left=$(box_sh 'systemctl list-units --no-legend --plain --state=active,activating,reloading "tervalo*" "averlin*"')
[ -z "$left" ] || fail "units still active after removal: $left"
[ "$(lines)" -ge "$kept" ] || fail "the log lost lines at the removal"

say "reinstall"
box_sh "cd /root/packages && apt-get install -y --no-install-recommends ./tervalo-headless_${version}_$arch.deb ./tervalo-demo_${version}_$arch.deb >/dev/null" \
  || fail "reinstall"
for unit in tervalo-log@COM1.service tervalo-web.service tervalo-mqtt@localhost.service averlin-report.timer; do
  wait_for "$unit back after the reinstall" 15 "systemctl is-active $unit"
done
before=$(lines)
wait_for "readings after the reinstall" 30 "[ \$(wc -l <$log) -gt $before ]"

say "purge"
box_sh 'apt-get purge -y tervalo-demo tervalo-headless >/dev/null' || fail "apt-get purge"
left=$(box_sh "$running" || true)
[ -z "$left" ] || fail "left running after the purge: $left"
dangling=$(box_sh 'find /etc/systemd -xtype l' || true)
[ -z "$dangling" ] || fail "links left dangling after the purge: $dangling"
box_sh "[ -s $log ]" || fail "the purge took the log"

say "upgrade from the single package of 1.0.0"
box_sh "cd /root/packages && apt-get install -y --no-install-recommends ./tervalo_1.0.0_$arch.deb ./tervalo-demo_1.0.0_$arch.deb >/dev/null" \
  || fail "install 1.0.0"
box_sh 'systemctl daemon-reload && systemctl enable --now tervalo-log@COM1.service tervalo-web.service' || fail "1.0.0's services"
wait_for "1.0.0 logging" 15 'systemctl is-active tervalo-log@COM1.service tervalo-web.service'
old_pid=$(box_sh 'systemctl show -p MainPID --value tervalo-log@COM1.service')
box_sh "cd /root/packages && apt-get install -y --no-install-recommends ./tervalo-headless_${version}_$arch.deb ./tervalo-demo_${version}_$arch.deb >/dev/null" \
  || fail "the upgrade"
# shellcheck disable=SC2016 # the box's shell reads the fields
box_sh '! dpkg-query -W -f "\${Status}\n" tervalo 2>/dev/null | grep -q "ok installed"' || fail "1.0.0's tervalo still installed"
for unit in tervalo-log@COM1.service tervalo-web.service; do
  wait_for "$unit on the new programs" 15 "systemctl is-active $unit && pid=\$(systemctl show -p MainPID --value $unit) &&
    [ \"\$pid\" != 0 ] && ! readlink /proc/\$pid/exe | grep -q deleted"
done
[ "$(box_sh 'systemctl show -p MainPID --value tervalo-log@COM1.service')" != "$old_pid" ] || fail "the logger was not restarted"
before=$(lines)
wait_for "readings after the upgrade" 30 "[ \$(wc -l <$log) -gt $before ]"
check_log "upgrade"
box_sh 'systemctl is-enabled tervalo-web.service averlin-report.timer' >/dev/null || fail "not enabled after the upgrade"

power_off
echo "ok: the box installed, logged, reported, served, published, restarted, stopped, was killed, rebooted," \
  "removed, reinstalled, purged and upgraded, in $(($(date +%s) - started)) s"

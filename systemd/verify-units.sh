#!/bin/sh
# Checks the unit files in the folder given with systemd's own verifier: the
# logger as the instance for COM1, the report's service and its timer, the
# web page's service, the publisher as the instance for the broker
# broker.lan. Any
# complaint about them fails the check, warnings included. Skipped (77)
# where systemd-analyze is not installed.
set -u
dir=$1
command -v systemd-analyze >/dev/null 2>&1 || { echo "systemd-analyze not found: skipped"; exit 77; }

out=$(systemd-analyze verify --man=no \
  "$dir/tervalo-log@COM1.service" "$dir/averlin-report.service" "$dir/averlin-report.timer" \
  "$dir/tervalo-web.service" "$dir/tervalo-mqtt@broker.lan.service" 2>&1)
status=$?
printf '%s\n' "$out"
# Other units it loads on the way may draw remarks on some machines; only
# those about ours count.
if printf '%s\n' "$out" | grep -E 'tervalo-log@|averlin-report|tervalo-web|tervalo-mqtt@' >/dev/null; then
  exit 1
fi
exit $status

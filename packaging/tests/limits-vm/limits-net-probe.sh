#!/bin/bash
# The web page's port on loopback, from inside the logger's unit
# (/usr/local/sbin/limits-net-probe in the VM, run by probe.conf); the outcome
# goes to standard error, which the unit sends to the journal.
if (exec 3<>/dev/tcp/127.0.0.1/8080) 2>/dev/null; then
  echo "probe: connected to 127.0.0.1:8080" >&2
else
  echo "probe: $( (exec 3<>/dev/tcp/127.0.0.1/8080) 2>&1)" >&2
fi
echo "probe: interfaces $(awk -F: 'NR > 2 { gsub(/ /, "", $1); printf "%s ", $1 }' /proc/self/net/dev)" >&2

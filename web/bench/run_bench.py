#!/usr/bin/env python3
"""tervalo-web on a year of log (3 million lines, from averlin_loggen): the
time from start to the first page and to its chart, a chart of each span
with the bytes it costs, /metrics per request, and memory per reading held,
beside the page's style sheet served by the same server as the floor.

Usage: web/bench/run_bench.py [build-dir] [lines] [requests]
  build-dir  a build with TERVALO_BUILD_BENCH=ON (for averlin_loggen)

Measured on the project's 2-core VM (processor "AMD EPYC"), RelWithDebInfo,
with other builds running (load average about 10), a year of log (3 million
lines, 73 MB), 30 requests each over one kept-alive connection:
  start to listening (the log read whole)            286-292 ms
  start to page, status and whole-log chart           374 ms
  page.css, 1.6 kB, static (the floor)                0.13 ms median
  /metrics                                            0.19 ms
  chart of the whole log, 1200 points, 78 kB          2.5-6 ms
  chart of the last week / day / hour, 1200 points    1.9 / 1.1 / 0.46 ms (70 / 37 / 9.5 kB)
  averages of the last day, JSON                      0.31 ms
  resident memory                                     44 MB, 15 bytes per reading
Before the listening socket had TCP_NODELAY, every small answer took 40-50 ms
(the second write waited for the client's delayed acknowledgement).
"""

import http.client
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests"))
import web_fixture as fx  # noqa: E402

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
lines = int(sys.argv[2]) if len(sys.argv) > 2 else 3000000
requests = int(sys.argv[3]) if len(sys.argv) > 3 else 50
folder = tempfile.mkdtemp(prefix="tervalo-web-bench-")
log = os.path.join(folder, fx.LOG_NAME)
with open(log, "wb") as out:
    subprocess.run([os.path.join(build, "bin", "averlin_loggen"), str(lines)], stdout=out, check=True)
size = os.path.getsize(log)


def timed(connection, path):
    started = time.perf_counter()
    connection.request("GET", path)
    response = connection.getresponse()
    body = response.read()
    assert response.status == 200, (path, response.status, body[:200])
    return time.perf_counter() - started, len(body)


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


started = time.perf_counter()
server = fx.Server(os.path.join(build, "bin", "tervalo-web"), [log])
connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
listening = time.perf_counter() - started
page, page_bytes = timed(connection, "/")
status, status_bytes = timed(connection, "/api/status")
chart, chart_bytes = timed(connection, "/api/chart?points=1200")
first_page = time.perf_counter() - started
print("log: %d lines, %.1f MB" % (lines, size / 1e6))
print("start to listening (log read whole): %.0f ms" % (listening * 1000))
print("start to page, status and whole-log chart: %.0f ms (page %d B, status %d B, chart %d B)"
      % (first_page * 1000, page_bytes, status_bytes, chart_bytes))

connection.request("GET", "/api/status")
last = json.loads(connection.getresponse().read())["logs"][0]["last"]["time"]
spans = [("whole log", ""), ("last week", "&from=%d&to=%d" % (last - 7 * 86400, last)),
         ("last day", "&from=%d&to=%d" % (last - 86400, last)), ("last hour", "&from=%d&to=%d" % (last - 3600, last))]
rows = [("page.css (static, the floor)", "/page.css"), ("dygraph.min.js (static)", "/dygraph.min.js"), ("/metrics", "/metrics"), ("/api/status", "/api/status")]
rows += [("chart, " + name + ", 1200 points", "/api/chart?points=1200" + query) for name, query in spans]
rows += [("averages, last day, JSON", "/api/averages?from=%d&to=%d" % (last - 86400, last))]
print("%-40s %10s %10s %10s" % ("request (keep-alive, %d each)" % requests, "median ms", "best ms", "bytes"))
for name, path in rows:
    times = []
    size_sent = 0
    for _ in range(requests):
        elapsed, size_sent = timed(connection, path)
        times.append(elapsed)
    print("%-40s %10.2f %10.2f %10d" % (name, statistics.median(times) * 1000, min(times) * 1000, size_sent))
rss = rss_kib(server.process.pid)
print("resident memory: %.1f MB, %.1f bytes per reading" % (rss / 1024, rss * 1024 / lines))
server.stop()
os.remove(log)
os.rmdir(folder)

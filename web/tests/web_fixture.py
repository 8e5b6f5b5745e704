"""A fixture log and a tervalo-web started on it, for the HTTP and browser tests."""

import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import time

LOG_NAME = "История.txt"
ZONE = "Europe/Berlin"
FIRST = datetime.datetime(2005, 3, 14, 11, 56, 3)
# The tests' SKIP_RETURN_CODE in ctest (web/tests/CMakeLists.txt).
SKIPPED = 77


def skip(reason):
    """Ends the test program as skipped, saying why (a tool it needs is missing)."""
    print("skipped: " + reason)
    sys.exit(SKIPPED)


def log_lines(count=700, first=FIRST):
    """Readings every 10 or 11 s from first, with a jump and a pause of the
    logger (four minutes without a reading) a third of the way in."""
    lines = []
    t = first
    for i in range(count):
        value = 20 + (i // 40) % 5 - (7 if i == 300 else 0)
        lines.append("%s %02d" % (t.strftime("%d.%m.%Y %H:%M:%S"), value))
        t += datetime.timedelta(seconds=240 if i == 250 else (10 if i % 2 else 11))
    return lines, t


def write_log(path, lines):
    with open(path, "w", encoding="ascii", newline="") as f:
        f.write("".join(line + "\r\n" for line in lines))


def append_line(path, line):
    with open(path, "a", encoding="ascii", newline="") as f:
        f.write(line + "\r\n")


class Server:
    """tervalo-web on a port of the kernel's choosing on 127.0.0.1."""

    def __init__(self, binary, logs, env=None, ready=True):
        environment = dict(os.environ, TZ=ZONE, LC_ALL="C.UTF-8")
        # The logs' summaries in a folder of the test's, not the user's cache.
        self.cache = None
        if "CACHE_DIRECTORY" not in (env or {}):
            self.cache = tempfile.mkdtemp(prefix="tervalo-web-cache-")
            environment["CACHE_DIRECTORY"] = self.cache
        environment.update(env or {})
        arguments = [binary, "--listen", "127.0.0.1:0"]
        for log in logs:
            arguments += ["--log", log]
        self.process = subprocess.Popen(arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment)
        line = self.process.stdout.readline().decode()
        if "listening on" not in line:
            self.stop()
            raise RuntimeError("tervalo-web did not start: " + line + self.process.stderr.read().decode())
        self.url = line.split("listening on ", 1)[1].strip().rstrip("/")
        self.port = int(self.url.rsplit(":", 1)[1])
        if ready and not wait_until(self.ready, 60):
            self.stop()
            raise RuntimeError("tervalo-web did not read its logs")

    def status(self):
        import http.client
        import json
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        try:
            connection.request("GET", "/api/status")
            return json.loads(connection.getresponse().read())
        finally:
            connection.close()

    def ready(self):
        """Every log read once: none is still "reading the log"."""
        return all(log["error"] != "reading the log" for log in self.status()["logs"])

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()
        if self.cache:
            shutil.rmtree(self.cache, ignore_errors=True)
        return self.process.returncode


class Folder:
    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="tervalo-web-")

    def file(self, name):
        return os.path.join(self.path, name)

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


def wait_until(predicate, seconds, step=0.05):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


def zone():
    import zoneinfo
    return zoneinfo.ZoneInfo(ZONE)

"""tervalo-web started again on a multi-year log: the second start reads only
what the log gained (counted in /proc/PID/io), and serves what a start
without any kept summary serves; kept state that does not match means a
whole read, and a garbage kept file is refused."""

import argparse
import datetime
import glob
import http.client
import json
import os
import shutil
import sys
import unittest

import web_fixture as fx

# Three years, an hour of readings a day: multi-year, yet quick to write.
YEARS = 3
READINGS_A_DAY = 343
PATHS = [
    "/api/status",
    "/api/readings?points=300",
    "/api/readings?from=2006-07-01&to=2006-07-02&points=200",
    "/api/averages?format=csv",
    "/api/chart?points=200",
    "/metrics",
]
# More than a second start needs (the kept summary, a few blocks of the log,
# the zone's files and Qt's own reads), far less than the log.
SECOND_START_BOUND = 1 << 20


def long_log(path):
    lines = []
    day = datetime.datetime(2005, 1, 1, 12, 0, 0)
    for d in range(YEARS * 365):
        t = day + datetime.timedelta(days=d)
        for i in range(READINGS_A_DAY):
            lines.append("%s %02d" % (t.strftime("%d.%m.%Y %H:%M:%S"), 15 + (d // 7 + i // 50) % 12))
            t += datetime.timedelta(seconds=10 if i % 2 else 11)
    fx.write_log(path, lines)
    return t


def get(server, path):
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
    try:
        connection.request("GET", path)
        answer = connection.getresponse()
        return answer.status, answer.read()
    finally:
        connection.close()


def bytes_read(server):
    with open("/proc/%d/io" % server.process.pid) as io:
        for line in io:
            if line.startswith("rchar:"):
                return int(line.split()[1])
    raise RuntimeError("no rchar")


def answers(server):
    """Every route's answer, the status without the moment it was made."""
    got = {}
    for path in PATHS:
        status, body = get(server, path)
        if path == "/api/status":
            body = json.loads(body)
            del body["now"]
        got[path] = (status, body)
    return got


class RestartTest(unittest.TestCase):
    def setUp(self):
        self.folder = fx.Folder()
        self.log = self.folder.file(fx.LOG_NAME)
        self.cache = self.folder.file("cache")
        os.mkdir(self.cache)
        self.next = long_log(self.log)

    def tearDown(self):
        self.folder.remove()

    def start(self, cache=None, zone=fx.ZONE):
        server = fx.Server(BINARY, [self.log], env={"CACHE_DIRECTORY": cache or self.cache, "TZ": zone})
        self.addCleanup(server.stop)
        return server

    def first_answer(self, server):
        """The bytes read by the start up to its first answer (the status,
        the page's first request)."""
        self.assertEqual(get(server, "/api/status")[0], 200)
        return bytes_read(server)

    def fresh(self, zone=fx.ZONE):
        """A start without any kept summary: what every start must serve."""
        empty = self.folder.file("empty-%d" % len(os.listdir(self.folder.path)))
        os.mkdir(empty)
        server = self.start(empty, zone)
        got = answers(server)
        server.stop()
        return got

    def kept_file(self):
        files = glob.glob(os.path.join(self.cache, "*.summary"))
        self.assertEqual(len(files), 1)
        return files[0]

    def test_second_start_reads_only_what_was_added(self):
        first = self.start()
        self.assertGreater(self.first_answer(first), os.path.getsize(self.log))
        first.stop()
        fx.append_line(self.log, self.next.strftime("%d.%m.%Y %H:%M:%S") + " 31")
        second = self.start()
        # The kept summary, the lines added and the last blocks' lines.
        read = self.first_answer(second)
        self.assertLess(read, SECOND_START_BOUND)
        self.assertLess(read, os.path.getsize(self.log) // 10)
        answered = answers(second)
        second.stop()
        self.assertEqual(answered, self.fresh())
        self.assertEqual(answered["/api/status"][1]["logs"][0]["last"]["celsius"], 31)

    def test_kept_state_that_does_not_match_means_a_whole_read(self):
        def cut(test):
            with open(test.log, "r+b") as f:
                f.truncate(os.path.getsize(test.log) - 240)

        def edited(test):
            # The same length, a byte changed just before the kept end.
            with open(test.log, "r+b") as f:
                f.seek(os.path.getsize(test.log) - 6)
                f.write(b"9")

        def replaced(test):
            shutil.copy(test.log, test.log + ".new")
            os.replace(test.log + ".new", test.log)

        def garbage(test):
            # In the index, which a start reads (a page is checked as a view
            # reads it).
            with open(test.kept_file(), "r+b") as f:
                f.seek(os.path.getsize(test.kept_file()) - 100)
                f.write(b"\xff" * 64)

        cases = [("cut", cut, fx.ZONE), ("edited", edited, fx.ZONE), ("replaced", replaced, fx.ZONE),
                 ("garbage", garbage, fx.ZONE), ("another zone", None, "America/New_York")]
        for name, change, zone in cases:
            with self.subTest(name):
                shutil.rmtree(self.cache)
                os.mkdir(self.cache)
                self.next = long_log(self.log)
                self.start().stop()
                # Kept as it stands: a start on it reads little.
                kept = self.start()
                self.assertLess(self.first_answer(kept), SECOND_START_BOUND)
                kept.stop()
                if change:
                    change(self)
                server = self.start(zone=zone)
                self.assertGreater(self.first_answer(server), os.path.getsize(self.log))
                answered = answers(server)
                server.stop()
                self.assertEqual(answered, self.fresh(zone))

    def test_a_log_cut_while_served_is_taken_up_again(self):
        server = self.start()
        fx.write_log(self.log, fx.log_lines()[0])
        self.assertTrue(fx.wait_until(lambda: server.status()["logs"][0]["readings"] == 700, 30))
        got = answers(server)
        server.stop()
        self.assertEqual(got, self.fresh())


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    arguments, rest = parser.parse_known_args()
    BINARY = os.path.abspath(arguments.binary)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)

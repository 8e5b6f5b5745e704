"""tervalo-web over HTTP with a real client on loopback: every route's status,
type and body on a fixture log, the averages against averlin-report's t.txt,
the metrics through Prometheus' own parser, a log that appears, and requests
that must be refused or must not stop others from being served."""

import argparse
import datetime
import http.client
import json
import os
import socket
import subprocess
import sys
import time
import unittest
import zoneinfo

import web_fixture as fx

try:
    from prometheus_client.parser import text_string_to_metric_families
except ImportError:
    fx.skip("python3-prometheus-client not installed")

BINARY = None
REPORT = None
ZONE = zoneinfo.ZoneInfo(fx.ZONE)


def get(server, path, headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=10)
    try:
        connection.request("GET", path, headers=headers or {})
        response = connection.getresponse()
        return response.status, response.getheader("Content-Type"), response.read()
    finally:
        connection.close()


def raw(server, data, timeout=10):
    """Sends bytes as they are; returns the first answer, head and body."""
    with socket.create_connection(("127.0.0.1", server.port), timeout=timeout) as s:
        try:
            s.sendall(data)
        except (BrokenPipeError, ConnectionResetError):
            pass  # refused before it was all sent: the answer may still be there
        received = b""
        try:
            while b"\r\n\r\n" not in received:
                piece = s.recv(65536)
                if not piece:
                    return received
                received += piece
            head, body = received.split(b"\r\n\r\n", 1)
            length = 0
            for line in head.split(b"\r\n")[1:]:
                name, _, value = line.partition(b":")
                if name.strip().lower() == b"content-length":
                    length = int(value)
            while len(body) < length:
                piece = s.recv(65536)
                if not piece:
                    break
                body += piece
            return head + b"\r\n\r\n" + body
        except (ConnectionResetError, socket.timeout):
            return received


def iso(text):
    return datetime.datetime.fromisoformat(text)


class WebServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = fx.Folder()
        cls.log = cls.folder.file(fx.LOG_NAME)
        cls.missing = cls.folder.file("appears.txt")
        cls.lines, cls.next_time = fx.log_lines()
        fx.write_log(cls.log, cls.lines)
        cls.server = fx.Server(BINARY, [cls.log, cls.missing])

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.folder.remove()

    def test_routes_status_type_and_body(self):
        cases = [
            ("/", 200, "text/html", b"<title>Tervalo</title>"),
            ("/page.js", 200, "text/javascript", b"EventSource"),
            ("/page.css", 200, "text/css", b".reading"),
            ("/dygraph.min.js", 200, "text/javascript", b"Dygraph"),
            ("/dygraph.min.css", 200, "text/css", b".dygraph"),
            ("/api/status", 200, "application/json", b'"logs"'),
            ("/api/readings", 200, "application/json", b'"points"'),
            ("/api/averages", 200, "application/json", b'"averages"'),
            ("/api/averages?format=csv", 200, "text/csv", b"time,celsius\n"),
            ("/api/readings?format=csv&points=5", 200, "text/csv", b"time,min,max,mean\n"),
            ("/metrics", 200, "text/plain; version=0.0.4", b"# TYPE tervalo_temperature_celsius gauge"),
            ("/api/readings?log=1", 503, "text/plain", b"appears.txt"),
            ("/api/readings?log=2", 404, "text/plain", b"no log 2"),
            ("/nothing", 404, "text/plain", b"no such page"),
        ]
        for path, status, kind, part in cases:
            with self.subTest(path=path):
                got_status, got_kind, body = get(self.server, path)
                self.assertEqual(got_status, status, body)
                self.assertTrue(got_kind.startswith(kind), got_kind)
                self.assertIn(part, body)

    def test_stops_cleanly_on_a_signal_and_refuses_a_taken_address(self):
        own = fx.Server(BINARY, [self.log])
        connection = http.client.HTTPConnection("127.0.0.1", own.port, timeout=10)
        connection.request("GET", "/events")  # a live page holds a worker
        self.assertEqual(connection.getresponse().status, 200)
        started = time.monotonic()
        self.assertEqual(own.stop(), 0)
        self.assertLess(time.monotonic() - started, 5)
        connection.close()
        taken = subprocess.run([BINARY, "--listen", "127.0.0.1:%d" % self.server.port, "--log", self.log],
                               capture_output=True, text=True, timeout=30)
        self.assertEqual(taken.returncode, 1)
        self.assertIn("cannot listen on 127.0.0.1:%d" % self.server.port, taken.stderr)

    def test_status_has_the_last_reading_and_the_missing_log(self):
        status = json.loads(get(self.server, "/api/status")[2])
        log, missing = status["logs"]
        self.assertEqual(log["name"], fx.LOG_NAME)
        self.assertEqual(log["readings"], len(self.lines))
        last_line = self.lines[-1]
        self.assertEqual(log["last"]["celsius"], int(last_line[20:]))
        self.assertEqual(log["last"]["clock"], last_line[11:19])
        local = datetime.datetime.strptime(last_line[:19], "%d.%m.%Y %H:%M:%S").replace(tzinfo=ZONE)
        self.assertEqual(log["last"]["time"], int(local.timestamp()))
        self.assertEqual(iso(log["last"]["iso"]), local)
        self.assertTrue(log["last"]["iso"].endswith("+01:00"))
        self.assertTrue(log["last"]["stale"])  # 2005
        self.assertIsNone(log["error"])
        self.assertIsNone(missing["last"])
        self.assertIn("appears.txt", missing["error"])

    def test_readings_one_per_column_are_the_log(self):
        # A column per second over half an hour: each holds at most one reading.
        begin = datetime.datetime(2005, 3, 14, 12, 0, 0, tzinfo=ZONE)
        end = begin + datetime.timedelta(minutes=30)
        query = "/api/readings?from=%s&to=%s&points=1801" % (
            begin.strftime("%Y-%m-%dT%H:%M:%S"), end.isoformat().replace("+", "%2B"))
        body = json.loads(get(self.server, query)[2])
        expected = []
        for line in self.lines:
            when = datetime.datetime.strptime(line[:19], "%d.%m.%Y %H:%M:%S").replace(tzinfo=ZONE)
            if begin <= when <= end:
                expected.append((when, int(line[20:])))
        got = [(iso(p["time"]), p["min"]) for p in body["points"]]
        self.assertEqual(got, expected)
        self.assertTrue(all(p["min"] == p["max"] == p["mean"] for p in body["points"]))

    def test_readings_cut_to_points_keep_extremes_and_gaps(self):
        body = json.loads(get(self.server, "/api/readings?points=40")[2])
        points = body["points"]
        self.assertLessEqual(len(points), 40)
        values = [int(line[20:]) for line in self.lines]
        self.assertEqual(min(p["min"] for p in points), min(values))
        self.assertEqual(max(p["max"] for p in points), max(values))
        # The four minutes without a reading leave at least one column empty.
        self.assertEqual(sum(1 for p in points if p.get("gap")), 1)

    def test_columns_finer_than_the_cycle_break_only_where_the_log_does(self):
        # Many more columns than readings: most are empty, yet the line runs
        # on between readings a cycle apart; only the four-minute pause breaks it.
        body = json.loads(get(self.server, "/api/readings?points=5000")[2])
        self.assertEqual(sum(1 for p in body["points"] if p.get("gap")), 1)

    def test_averages_are_the_reports(self):
        work = self.folder.file("report")
        os.makedirs(work, exist_ok=True)
        with open(self.log, "rb") as source, open(os.path.join(work, fx.LOG_NAME), "wb") as copy:
            copy.write(source.read())
        subprocess.run([REPORT], cwd=work, check=True, env=dict(os.environ, LC_ALL="C", TZ=fx.ZONE))
        with open(os.path.join(work, "t.txt"), "rb") as f:
            report = f.read().decode("cp1251").split("\r\n")
        expected = []
        for line in filter(None, report):
            # "Дата: 14.03.2005 Время: 12:30:05 Температура: 23.4"
            words = line.split(" ")
            when = datetime.datetime.strptime(words[1] + " " + words[3], "%d.%m.%Y %H:%M:%S").replace(tzinfo=ZONE)
            expected.append((when, words[5]))
        csv = get(self.server, "/api/averages?format=csv")[2].decode().splitlines()
        self.assertEqual(csv[0], "time,celsius")
        got = [(iso(row.split(",")[0]), row.split(",")[1]) for row in csv[1:]]
        self.assertGreater(len(expected), 10)
        self.assertEqual(got, expected)
        as_json = json.loads(get(self.server, "/api/averages")[2])["averages"]
        self.assertEqual([(iso(a["time"]), "%.1f" % a["celsius"]) for a in as_json], expected)

    def test_metrics_parse_and_leave_out_an_unreadable_log(self):
        text = get(self.server, "/metrics")[2].decode()
        families = {f.name: f for f in text_string_to_metric_families(text)}
        values = {}
        for family in families.values():
            for sample in family.samples:
                values[sample.name] = (sample.labels, sample.value)
        labels = {"log": self.log}
        self.assertEqual(values["tervalo_temperature_celsius"], (labels, int(self.lines[-1][20:])))
        local = datetime.datetime.strptime(self.lines[-1][:19], "%d.%m.%Y %H:%M:%S").replace(tzinfo=ZONE)
        self.assertEqual(values["tervalo_last_reading_timestamp_seconds"], (labels, local.timestamp()))
        self.assertEqual(values["tervalo_log_readings_total"], (labels, len(self.lines)))
        self.assertEqual(values["tervalo_log_bad_lines_total"], (labels, 0))
        self.assertIn("tervalo_ten_minute_average_celsius", values)
        self.assertEqual(families["tervalo_log_readings"].type, "counter")
        self.assertNotIn(self.missing, text)

    def test_bad_queries_get_400_with_one_line(self):
        cases = [
            "/api/readings?from=yesterday",
            "/api/readings?from=2005-13-01",
            "/api/readings?to=2005-03-14T25:00",
            "/api/readings?points=0",
            "/api/readings?points=10001",
            "/api/readings?points=-5",
            "/api/readings?format=xml",
            "/api/readings?from=2005-03-15&to=2005-03-14",
            "/api/readings?colour=blue",
            "/api/readings?points=5&points=6",
            "/api/averages?log=x",
            "/api/readings?from=" + "9" * 40,
            "/api/readings?" + "&".join("a%d=1" % i for i in range(9)),
            "/api/readings?from=2005-03-14T12:00+15:00",
            "/api/chart?points=" + "1" * 600,
        ]
        for path in cases:
            with self.subTest(path=path):
                status, kind, body = get(self.server, path)
                self.assertEqual(status, 400, body)
                self.assertTrue(kind.startswith("text/plain"))
                self.assertEqual(body.count(b"\n"), 1, body)
                self.assertTrue(body.endswith(b"\n"))

    def test_no_path_reaches_the_file_system(self):
        cases = [
            b"GET /../../../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n",
            b"GET /%2e%2e/%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n",
            b"GET /dygraph.min.js/../../../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n",
            b"GET //etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n",
            b"GET /..%2f..%2f..%2fetc%2fpasswd HTTP/1.1\r\nHost: x\r\n\r\n",
            b"GET /dygraph.js HTTP/1.1\r\nHost: x\r\n\r\n",
            b"GET /%2fusr%2fshare%2fjavascript%2fdygraphs%2fdygraph.js HTTP/1.1\r\nHost: x\r\n\r\n",
            b"GET /" + fx.LOG_NAME.encode() + b" HTTP/1.1\r\nHost: x\r\n\r\n",
        ]
        for request in cases:
            with self.subTest(request=request[:60]):
                answer = raw(self.server, request + b"")
                status = answer.split(b"\r\n", 1)[0]
                self.assertRegex(status, rb"^HTTP/1\.1 (400|404) ")
                self.assertNotIn(b"root:", answer)
                self.assertNotIn(b"12:00:", answer)

    def test_oversized_requests_are_refused(self):
        cases = [
            ("request line", b"GET /api/readings?points=1&" + b"x" * 20000 + b" HTTP/1.1\r\nHost: x\r\n\r\n"),
            ("header line", b"GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + b"y" * 20000 + b"\r\n\r\n"),
            ("query", b"GET /api/readings?from=" + b"1" * 600 + b" HTTP/1.1\r\nHost: x\r\n\r\n"),
            ("body", b"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n" + b"z" * 1000),
        ]
        for name, request in cases:
            with self.subTest(name=name):
                answer = raw(self.server, request)
                self.assertNotRegex(answer.split(b"\r\n", 1)[0], rb" 200 ", answer[:200])
        # Served as before.
        self.assertEqual(get(self.server, "/api/status")[0], 200)

    def test_idle_and_slow_connections_do_not_stop_others(self):
        idle = []
        try:
            for i in range(200):
                s = socket.create_connection(("127.0.0.1", self.server.port), timeout=5)
                if i % 2:
                    s.sendall(b"GET /api/sta")  # half a request line, and then nothing
                idle.append(s)
            started = time.monotonic()
            status, _, body = get(self.server, "/metrics")
            self.assertEqual(status, 200)
            self.assertLess(time.monotonic() - started, 3.0)
        finally:
            for s in idle:
                s.close()

    def test_live_events_and_a_log_that_appears(self):
        connection = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=10)
        connection.request("GET", "/events")
        response = connection.getresponse()
        self.assertEqual(response.status, 200)
        self.assertEqual(response.getheader("Content-Type"), "text/event-stream")

        def next_event():
            data = b""
            while True:
                line = response.fp.readline()
                if line.startswith(b"data: "):
                    data = line[6:]
                elif line in (b"\n", b"\r\n") and data:
                    return json.loads(data)

        first = next_event()
        self.assertEqual(first["logs"][0]["readings"], len(type(self).lines))
        line = self.next_time.strftime("%d.%m.%Y %H:%M:%S") + " 31"
        started = time.monotonic()
        fx.append_line(self.log, line)
        type(self).lines = self.lines + [line]
        event = next_event()
        self.assertLess(time.monotonic() - started, 2.5)
        self.assertEqual(event["logs"][0]["last"]["celsius"], 31)
        fx.write_log(self.missing, [line])
        deadline = time.monotonic() + 5
        while next_event()["logs"][1]["last"] is None:
            self.assertLess(time.monotonic(), deadline)
        connection.close()
        text = get(self.server, "/metrics")[2].decode()
        self.assertIn('tervalo_log_readings_total{log="%s"} 1' % self.missing, text)
        # Gone again: absent from the metrics once more.
        os.remove(self.missing)
        self.assertTrue(fx.wait_until(lambda: self.missing not in get(self.server, "/metrics")[2].decode(), 5))

if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--report", required=True)
    arguments, rest = parser.parse_known_args()
    BINARY = os.path.abspath(arguments.binary)
    REPORT = os.path.abspath(arguments.report)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)

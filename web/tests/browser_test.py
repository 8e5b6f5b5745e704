"""tervalo-web's page in headless Chromium: it loads with no console error,
a line appended to the log shows within 2 s without a reload, "Last day"
shows a day, a drag zooms, and at 390x844 nothing overflows. With
--screenshots DIR it also leaves the page at a desktop's and a phone's size."""

import argparse
import datetime
import math
import random
import os
import sys
import tempfile
import time
import unittest

import web_fixture as fx

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
except ImportError:
    fx.skip("python3-selenium not installed")

BINARY = None
SCREENSHOTS = None
DAY_MS = 24 * 3600 * 1000
PHONE = (390, 844)
DESKTOP = (1280, 900)


CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


def chromium(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--disable-dev-shm-usage", "--user-data-dir=" + profile,
                     "--window-size=%d,%d" % DESKTOP, "--lang=en-US"):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


def wait_for(driver, script, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = driver.execute_script(script)
        if value:
            return value
        time.sleep(0.05)
    return driver.execute_script(script)


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = fx.Folder()
        cls.log = cls.folder.file(fx.LOG_NAME)
        # Eight days of readings every 20 s up to now, in the server's zone:
        # warmer by day, with some noise.
        now = datetime.datetime.now(fx.zone()).replace(tzinfo=None, microsecond=0)
        first = now - datetime.timedelta(days=8)
        lines = []
        random.seed(1)
        t = first
        i = 0
        while t <= now - datetime.timedelta(seconds=5):
            hour = t.hour + t.minute / 60
            value = round(21 + 3 * math.sin((hour - 9) / 24 * 2 * math.pi) + random.choice((-1, 0, 0, 0, 1)))
            lines.append("%s %02d" % (t.strftime("%d.%m.%Y %H:%M:%S"), value))
            t += datetime.timedelta(seconds=20)
            i += 1
        fx.write_log(cls.log, lines)
        cls.server = fx.Server(BINARY, [cls.log])
        cls.profile = tempfile.mkdtemp(prefix="tervalo-web-chromium-")
        cls.driver = chromium(cls.profile)
        cls.driver.set_page_load_timeout(20)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.stop()
        cls.folder.remove()

    def load(self, size):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": size[0], "height": size[1], "deviceScaleFactor": 1, "mobile": size == PHONE})
        self.driver.get(self.server.url + "/")
        self.assertTrue(wait_for(self.driver, "return views.length > 0 && views[0].graph !== null"))

    def errors(self):
        return [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]

    def test_1_loads_with_no_console_error_and_follows_the_log(self):
        self.load(DESKTOP)
        self.assertEqual(self.errors(), [])
        self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, ".name").text, fx.LOG_NAME)
        self.assertRegex(self.driver.find_element(By.CSS_SELECTOR, ".when").text, r"^\d\d:\d\d:\d\d, \d+ s ago$")
        now = datetime.datetime.now(fx.zone()).replace(tzinfo=None)
        started = time.monotonic()
        fx.append_line(self.log, now.strftime("%d.%m.%Y %H:%M:%S") + " 27")
        self.assertTrue(wait_for(self.driver, "return document.querySelector('.value').textContent === '27'", 2))
        self.assertLess(time.monotonic() - started, 2.0)
        self.assertEqual(self.driver.execute_script("return performance.getEntriesByType('navigation').length"), 1)
        if SCREENSHOTS:
            time.sleep(1.5)  # the chart's end follows
            self.driver.save_screenshot(os.path.join(SCREENSHOTS, "tervalo-web-desktop.png"))

    def test_2_last_day_shows_a_day_and_a_drag_zooms(self):
        self.load(DESKTOP)
        self.driver.find_element(By.CSS_SELECTOR, "button[data-span=day]").click()
        shown = lambda: self.driver.execute_script(
            "const r = views[0].graph.xAxisRange(); return r[1] - r[0];")
        self.assertTrue(wait_for(self.driver, "return views[0].span === 'day' && views[0].request > 0"))
        deadline = time.monotonic() + 5
        while abs(shown() - DAY_MS) > 60000 and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertAlmostEqual(shown(), DAY_MS, delta=60000)
        canvas = self.driver.find_elements(By.CSS_SELECTOR, ".chart canvas")[-1]
        ActionChains(self.driver).move_to_element_with_offset(canvas, -200, 0).click_and_hold() \
            .move_by_offset(150, 0).move_by_offset(100, 0).release().perform()
        self.assertTrue(wait_for(self.driver, "return views[0].span === 'zoom'", 5))
        self.assertLess(shown(), DAY_MS / 2)
        self.assertGreater(shown(), 60000)
        self.assertEqual(self.errors(), [])

    def test_3_nothing_overflows_a_phone(self):
        self.load(PHONE)
        wide = self.driver.execute_script("""
            const limit = document.documentElement.clientWidth;
            return Array.from(document.querySelectorAll('body *'))
                .filter(e => e.getClientRects().length && e.getBoundingClientRect().right > limit + 0.5)
                .map(e => e.tagName + '.' + e.className + ' ' + e.getBoundingClientRect().right);""")
        self.assertEqual(wide, [])
        self.assertLessEqual(self.driver.execute_script("return document.documentElement.scrollWidth"), PHONE[0])
        self.assertEqual(self.errors(), [])
        if SCREENSHOTS:
            time.sleep(0.5)
            self.driver.save_screenshot(os.path.join(SCREENSHOTS, "tervalo-web-phone.png"))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--screenshots")
    arguments, rest = parser.parse_known_args()
    BINARY = os.path.abspath(arguments.binary)
    SCREENSHOTS = arguments.screenshots and os.path.abspath(arguments.screenshots)
    for program, package in ((CHROMIUM, "chromium"), (CHROMEDRIVER, "chromium-driver")):
        if not os.access(program, os.X_OK):
            fx.skip("%s not installed (%s)" % (program, package))
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)

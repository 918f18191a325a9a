#!/usr/bin/env python3
"""The teachers' web page in a real browser (Debian's chromium, headless, driven by chromedriver
through selenium), at a phone's width, on a school where the kiosk and the SMS centre run:
a wali kelas logs in and watches a scan at the gate appear on "Hari ini" by itself, records an
Izin, which the SMS centre's reply to the parent then tells; the kepala opens "Sekolah" and
"Peringatan". Every page is photographed.

usage: web_browser.py URL SCREENSHOT_FOLDER SCAN_NUMBER SCAN_NAME IZIN_NUMBER IZIN_NAME
The scan is typed by `scan-card` (an executable beside the test's work folder, given in $SCAN_CARD),
the parent's SMS dropped and its reply awaited by `parent-sms` ($PARENT_SMS).
"""
import os
import subprocess
import sys
import time

from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

url, shots, scan_number, scan_name, izin_number, izin_name = sys.argv[1:7]


def fail(text):
    print(f"web_browser: {text}", file=sys.stderr)
    sys.exit(1)


options = webdriver.ChromeOptions()
options.binary_location = "/usr/bin/chromium"
for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 "--window-size=390,844", "--lang=id-ID", "--no-first-run", "--disable-extensions",
                 f"--user-data-dir={os.environ['BROWSER_PROFILE']}"):
    options.add_argument(argument)
# a phone's screen: 390 CSS pixels wide, as the school's teachers carry them
options.add_experimental_option("mobileEmulation", {
    "deviceMetrics": {"width": 390, "height": 844, "pixelRatio": 2.0},
    "userAgent": "Mozilla/5.0 (Linux; Android 13) Mobile"})
browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver", log_output=os.devnull), options=options)
browser.set_page_load_timeout(30)


def shot(name):
    # the whole page, however long
    height = browser.execute_script("return document.documentElement.scrollHeight")
    browser.set_window_size(390, max(844, min(height + 120, 4000)))
    browser.save_screenshot(os.path.join(shots, f"web-{name}.png"))
    browser.set_window_size(390, 844)


def log_in(name):
    browser.get(url + "/masuk")
    if name == "wali":
        shot("masuk")
    browser.find_element(By.NAME, "nama").send_keys(name)
    browser.find_element(By.NAME, "sandi").send_keys("sandi-demo-1")
    browser.find_element(By.CSS_SELECTOR, "form button[type=submit]").click()
    WebDriverWait(browser, 15).until(lambda b: "/masuk" not in b.current_url)


def row_of(name):
    # the page's own refresh replaces the table under the reader: read it again then
    for _ in range(5):
        try:
            for row in browser.find_elements(By.CSS_SELECTOR, "#live tbody tr"):
                cells = row.find_elements(By.TAG_NAME, "td")
                if len(cells) == 4 and cells[2].text == name:
                    return cells[3].text
            return None
        except StaleElementReferenceException:
            time.sleep(0.1)
    return None


try:
    log_in("wali")
    if not browser.current_url.endswith("/hari-ini"):
        fail(f"the wali landed on {browser.current_url}, not Hari ini")
    if row_of(scan_name) != "Belum datang":
        fail(f"{scan_name} is '{row_of(scan_name)}' before the scan, not 'Belum datang'")
    # the card is scanned at the gate; the page, untouched, shows him within seconds
    subprocess.run([os.environ["SCAN_CARD"], scan_number], check=True)
    scanned = time.monotonic()
    try:
        WebDriverWait(browser, 15, poll_frequency=0.2).until(
            lambda b: (row_of(scan_name) or "").startswith(("Hadir", "Terlambat")))
    except Exception as e:
        fail(f"{scan_name} still '{row_of(scan_name)}' 15 s after the scan ({type(e).__name__})")
    print(f"web_browser: the scan showed on Hari ini after {time.monotonic() - scanned:.1f} s")
    shot("hari-ini")

    # an Izin for another child, today
    browser.get(url + "/izin")
    Select(browser.find_element(By.NAME, "siswa")).select_by_visible_text(f"{izin_name} ({izin_number})")
    browser.find_element(By.CSS_SELECTOR, "input[name=jenis][value=izin]").click()
    browser.find_element(By.NAME, "catatan").send_keys("acara keluarga")
    browser.find_element(By.CSS_SELECTOR, "form.excuse button[type=submit]").click()
    WebDriverWait(browser, 15).until(lambda b: "Tersimpan" in b.page_source)
    listed = browser.find_element(By.CSS_SELECTOR, "main table").text
    if "acara keluarga" not in listed or "wali" not in listed:
        fail(f"the Izin is not in the page's list with who recorded it: {listed!r}")
    shot("izin")
    browser.get(url + "/hari-ini")
    if not (row_of(izin_name) or "").startswith("Izin: acara keluarga"):
        fail(f"{izin_name} is '{row_of(izin_name)}' on Hari ini, not the Izin")
    # the parent asks by SMS; the SMS centre's reply tells the Izin the teacher recorded
    reply = subprocess.run([os.environ["PARENT_SMS"], izin_number], check=True, capture_output=True,
                           text=True).stdout
    if "Izin" not in reply:
        fail(f"the parent's reply does not tell the Izin: {reply!r}")
    browser.get(url + "/rekap")
    if not browser.find_elements(By.CSS_SELECTOR, "svg.chart rect"):
        fail("the Rekap has no chart")
    shot("rekap")
    browser.get(url + "/peringatan")
    shot("peringatan-wali")
    browser.find_element(By.CSS_SELECTOR, "header form button").click()
    WebDriverWait(browser, 15).until(lambda b: "/masuk" in b.current_url)

    log_in("kepala")
    if not browser.current_url.endswith("/sekolah"):
        fail(f"the kepala landed on {browser.current_url}, not Sekolah")
    if "Tren kehadiran" not in browser.page_source:
        fail("Sekolah has no trend")
    shot("sekolah")
    browser.get(url + "/peringatan")
    if "Batas peringatan" not in browser.page_source:
        fail("the kepala's Peringatan has no thresholds to set")
    shot("peringatan")
    # no console error on any page (an inline script the policy refused would be one)
    errors = [e for e in browser.get_log("browser") if e.get("level") == "SEVERE"]
    if errors:
        fail(f"the browser reported errors: {errors}")
finally:
    browser.quit()
print("web_browser: passed")

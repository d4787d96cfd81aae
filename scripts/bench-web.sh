#!/bin/sh
# The web line's figures against the telnet line, in one run on loopback:
# opening the board's page in headless Chromium to the first prompt in its
# terminal, against a telnet client's connect to the first prompt; and a
# 1 MiB nonstop display to the browser's terminal, against the same display
# to the telnet client.
#
#   scripts/bench-web.sh [VEKO_BINARY]
#
# Defaults: build-release/veko (built here when missing). Each figure is the
# median of a few runs; the browser is started once, outside the timing.
# Needs telnet, chromium, chromium-driver, python3-selenium and the page's
# npm packages (cd web && npm ci).
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
veko=${1:-$here/build-release/veko}
if [ ! -x "$veko" ] && [ -z "$1" ]; then
  cmake -S "$here" -B "$here/build-release" -DCMAKE_BUILD_TYPE=Release -DVEKO_TESTS=OFF >/dev/null
  cmake --build "$here/build-release" -j6 --target veko >/dev/null
fi
VEKO_SCRIPTS=$here/scripts VEKO_WEB_DIR=$here/web exec /usr/bin/python3 - "$veko" "$here/demo" <<'PYTHON'
import os, pty, re, shutil, signal, socket, statistics, subprocess, sys, tempfile, threading, time
sys.path.insert(0, os.environ["VEKO_SCRIPTS"])
from bench_pty import OnPty, free_port

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

VEKO, DEMO = sys.argv[1], sys.argv[2]
PROMPT = "First name:  "
READY = b"Quit (ESC)"
RUNS = 5
LINE = b"The quick brown fox jumps over the lazy dog; the five boxing wizards jump quickly.\r\n"
DISPLAY = b"~n\r\n" + LINE * ((1 << 20) // len(LINE))

# Installed in every page before its own script: from the start of the page
# on, notes the time (ms since the page was opened) when the terminal's last
# rows first show the display and when they show the prompt.
WATCH_JS = """
(() => {
  window.__display = null;
  window.__prompt = null;
  function shows(text) {
    const b = window.term ? window.term.buffer.active : null;
    if (!b) return false;
    for (let i = Math.max(0, b.length - 30); i < b.length; i++) {
      if (b.getLine(i).translateToString(true).includes(text)) return true;
    }
    return false;
  }
  function look() {
    if (window.__display === null && shows("The quick")) window.__display = performance.now();
    if (shows("%s")) { window.__prompt = performance.now(); return; }
    setTimeout(look, 2);
  }
  look();
})();
""" % PROMPT

WAIT_JS = """
const done = arguments[0];
(function wait() { if (window.__prompt !== null) done([window.__display, window.__prompt]); else setTimeout(wait, 10); })();
"""


class Board:
    """The demo board in a folder of its own, telnet and web on free ports, waiting for a call."""

    def __init__(self, login=None):
        self.directory = tempfile.mkdtemp(prefix="veko-bench-web-")
        for name in os.listdir(DEMO):
            source = os.path.join(DEMO, name)
            if os.path.isfile(source):
                shutil.copy(source, self.directory)
        self.telnet_port, self.web_port = free_port(), free_port()
        ini = os.path.join(self.directory, "VEKO.INI")
        with open(ini, "rb") as f:
            text = f.read()
        device = b"telnet:127.0.0.1:%d,web:127.0.0.1:%d" % (self.telnet_port, self.web_port)
        text = re.sub(rb"(?im)^COM1_DEVICE=.*$", b"COM1_DEVICE=" + device + b"\r", text)
        with open(ini, "wb") as f:
            f.write(text)
        if login is not None:
            with open(os.path.join(self.directory, "LOGIN.BLT"), "wb") as f:
                f.write(login)
        self.console = OnPty([VEKO, "/RU"], cwd=self.directory)
        assert self.console.wait_for(READY), "no READY"

    def close(self):
        self.console.stop()
        shutil.rmtree(self.directory)


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu",
                     "--window-size=1000,700", "--no-first-run", "--disable-extensions"):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_script_timeout(180)
    driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH_JS})
    return driver


def telnet_call(board, display):
    """Seconds from the telnet client's start (or from the display's first rows) to the prompt."""
    start = time.monotonic()
    caller = OnPty(["telnet", "-8", "127.0.0.1", str(board.telnet_port)], env={"TERM": "ansi"},
                   answers_cursor_reports=True)
    if display:
        assert caller.wait_for(b"The quick"), "no display"
        start = time.monotonic()
    ok = caller.wait_for(PROMPT.encode(), seconds=120)
    took = time.monotonic() - start
    caller.stop()
    return took if ok else float("nan")


def web_call(driver, board, display):
    """Seconds from opening the page (or from the display's first rows in its terminal) to the prompt."""
    driver.get("http://127.0.0.1:%d/" % board.web_port)
    shown, prompt = driver.execute_async_script(WAIT_JS)
    driver.get("about:blank")  # leaving the page ends the call
    return (prompt - shown if display else prompt) / 1000


def measure(driver, kind, login=None):
    took = []
    for _ in range(RUNS if login is None else 3):
        board = Board(login)
        if kind == "telnet":
            took.append(telnet_call(board, login is not None))
        else:
            took.append(web_call(driver, board, login is not None))
        board.close()
    return statistics.median(took)


print("veko:", VEKO)
driver = browser()
try:
    warm_up = Board()
    web_call(driver, warm_up, False)  # the browser's own first page: not counted
    warm_up.close()
    telnet_connect = measure(driver, "telnet")
    web_connect = measure(driver, "web")
    print("page load to the first prompt in Chromium:      %.3f s (telnet connect %.3f s, ratio %.2f)" %
          (web_connect, telnet_connect, web_connect / telnet_connect))
    telnet_display = measure(driver, "telnet", DISPLAY)
    web_display = measure(driver, "web", DISPLAY)
    telnet_rate, web_rate = len(DISPLAY) / telnet_display / 1e6, len(DISPLAY) / web_display / 1e6
    print("nonstop display of 1 MiB to the browser:        %.1f MB/s (telnet %.1f MB/s, %.2f of telnet's)" %
          (web_rate, telnet_rate, web_rate / telnet_rate))
finally:
    driver.quit()
PYTHON

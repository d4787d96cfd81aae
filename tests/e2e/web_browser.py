#!/usr/bin/python3
"""A caller in a real browser (headless Chromium through chromedriver) on the
board's web listener, for the end-to-end test.

Usage: web_browser.py PORT ARTIFACT_DIR
Opens the board's page, waits for the log-on screen in the terminal's buffer
(window.term) and keeps a screenshot of it, registers a new caller, reads
the INFO menu's version screen, lets a second browser call meanwhile (it
must hear the line is busy), logs off and waits for the page to say the call ended. Prints each step as it passes,
"[passed]" at the end, or "[failed STEP] ..." with the terminal's text.
"""
import os
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

WAIT = 30

SCREEN_JS = """
const b = window.term ? window.term.buffer.active : null;
if (!b) return "";
const rows = [];
for (let i = 0; i < b.length; i++) rows.push(b.getLine(i).translateToString(true));
return rows.join("\\n");
"""


class Failed(Exception):
    pass


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu",
                     "--window-size=1000,700", "--no-first-run", "--disable-extensions"):
        options.add_argument(argument)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def screen(driver):
    return driver.execute_script(SCREEN_JS) or ""


def status(driver):
    return driver.find_element(By.ID, "status").text


def wait_for(driver, step, done):
    until = time.monotonic() + WAIT
    while time.monotonic() < until:
        if done():
            print(f"[{step}]", flush=True)
            return
        time.sleep(0.05)
    raise Failed(f"{step}\nstatus: {status(driver)}\n{screen(driver)}")


def type_keys(driver, keys):
    field = driver.find_element(By.CSS_SELECTOR, ".xterm-helper-textarea")
    field.send_keys(keys.replace("\r", Keys.ENTER))


def answer(driver, prompt, keys):
    wait_for(driver, prompt.strip(), lambda: prompt.strip() in screen(driver)[-2000:])
    type_keys(driver, keys)


def main():
    port, artifacts = int(sys.argv[1]), sys.argv[2]
    page = f"http://127.0.0.1:{port}/"
    caller = browser()
    second = None
    try:
        started = time.monotonic()
        caller.get(page)
        wait_for(caller, "log-on screen", lambda: "First name:" in screen(caller))
        print(f"[page to first prompt {(time.monotonic() - started) * 1000:.0f} ms]", flush=True)
        wait_for(caller, "box drawing", lambda: "\u2554\u2550\u2550" in screen(caller))
        wait_for(caller, "connected", lambda: status(caller) == "Connected")
        caller.save_screenshot(os.path.join(artifacts, "web_logon.png"))
        type_keys(caller, "Ada\r")
        answer(caller, "Last name:", "Lovelace\r")
        answer(caller, "Password:", "secret9\r")
        answer(caller, "Are you a NEW user (y/N)?", "y\r")
        answer(caller, "Calling from (City & State):", "Anywhere\r")
        answer(caller, "Press any key to continue", "\r")
        wait_for(caller, "main menu", lambda: "Info, Quit (ESC)" in screen(caller)[-2000:])

        # The INFO menu's version screen, then back to MAIN.
        type_keys(caller, "i\r")
        answer(caller, "Copyright, Quit (ESC)", "v\r")
        wait_for(caller, "version screen", lambda: "VEKO Version 2.47.C" in screen(caller)[-2000:])
        wait_for(caller, "info menu again",
                 lambda: screen(caller)[-2000:].split("VEKO Version 2.47.C")[-1].count("Copyright, Quit (ESC)") > 0)
        type_keys(caller, "q\r")
        wait_for(caller, "main menu again",
                 lambda: "Info, Quit (ESC)" in screen(caller)[-2000:].split("VEKO Version 2.47.C")[-1])

        second = browser()
        second.get(page)
        wait_for(second, "second browser busy",
                 lambda: "The line is busy. Please call again later." in screen(second)
                 and "busy" in status(second))
        second.quit()
        second = None

        type_keys(caller, "q\r")
        answer(caller, "Log off (y/N)?", "y\r")
        wait_for(caller, "goodbye", lambda: "Thanks for calling!" in screen(caller))
        wait_for(caller, "call ended", lambda: status(caller) == "Call ended")
        print("[passed]", flush=True)
    except Failed as failure:
        print(f"[failed {failure}]", flush=True)
        caller.save_screenshot(os.path.join(artifacts, "web_failed.png"))
    finally:
        if second is not None:
            second.quit()
        caller.quit()


if __name__ == "__main__":
    main()

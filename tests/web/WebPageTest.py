#!/usr/bin/env python3
"""The web view in a real browser: Debian's Chromium, headless, driven by chromium-driver,
against the package's broker configuration (Debian's mosquitto serving the page and MQTT over
WebSockets), the simulator, and the station publishing as the plant's broker's station account.

Usage: WebPageTest.py KORVEL KORVEL_SIM EXAMPLES_DIR WEB_DIR

What an operator's foreman sees must be what the station publishes, soon:
- the six dosers' values on the page are those of the plant message the page shows;
- a fault raised at the simulator is in the page's alarm list within 2 s, and its
  acknowledgement at the station (F9 in the station's window) within 2 s, in the active-alarm
  window's colours;
- the broker stopped: the page greys within 6 s; started again: fresh values within 15 s;
- the station killed: the page says so within 5 s (the station's will);
- the page's own account may not publish; the page asks no host but the broker's;
- English with ?lang=en, another station with ?prefix=.
With KORVEL_WEB_SCREENSHOTS=FOLDER it saves the page with the alarm active, as a wall screen
and a phone, into FOLDER (web-wall.png, web-phone.png).
It prints what the page's handling of a plant message cost (the page's Performance API
counters and the browser's script time); the goals for that live in bench/web.
"""
import json
import os
import signal
import sys
import tempfile
import time
from pathlib import Path
from urllib.parse import urlsplit

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from plant_run import (Client, Display, ExampleBroker, Programs, Simulator, Station,  # noqa: E402
                       fail, wait_for)

MODES = {"local": "МЕСТ", "remote": "ДИСТ", "automatic": "АВТО"}
ALARM_COLOURS = {"active-unack": "rgb(255, 0, 0)", "cleared-unack": "rgb(128, 0, 0)",
                 "active-ack": "rgb(0, 0, 0)"}
# The gate fault of doser 4: bit 7 of image byte 24.
FAULT = "24.7"

# Everything the page shows that the test compares, read in one go (the page's script runs
# between two reads, never during one).
READ_PAGE = """
const $ = (id) => document.getElementById(id);
const dosers = {};
for (const svg of document.querySelectorAll('svg[data-doser]')) {
  const f = (name) => svg.querySelector(`[data-field="${name}"]`);
  dosers[svg.dataset.doser] = {
    setpoint: f('setpoint').textContent, correctedSetpoint: f('correctedSetpoint').textContent,
    weight: f('weight').textContent, material: f('material').textContent,
    mode: f('mode').textContent, gateOpen: f('gateOpen').dataset.value,
    dosing: f('dosing').dataset.value, loadCellFault: f('loadCellFault').dataset.value,
    colour: f('gateOpen').getAttribute('fill'),
  };
}
return {
  seq: $('plant').dataset.seq || null, stale: document.body.dataset.stale,
  greyed: $('plant').classList.contains('stale'), age: $('age').textContent,
  station: $('station').dataset.state, stationText: $('station').textContent,
  link: $('link').dataset.state, broker: $('broker').dataset.state,
  dosers,
  alarms: [...$('alarm-rows').rows].map((r) => ({
    id: r.dataset.id, state: r.dataset.state, text: r.cells[2].textContent,
    colour: getComputedStyle(r).color })),
  events: [...$('event-rows').rows].map((r) => ({ id: r.dataset.id || null, kind: r.dataset.kind })),
  stats: window.korvel ? window.korvel.stats : null,
};
"""


def browser(log_dir):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    # Headless, and without the browser's own connections to its vendor's hosts: the test
    # counts every request the page makes.
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", f"--user-data-dir={log_dir / 'chromium'}"):
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    service = Service("/usr/bin/chromedriver", log_output=str(log_dir / "chromedriver.log"))
    driver = webdriver.Chrome(service=service, options=options)
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 1920, "height": 1080, "deviceScaleFactor": 1, "mobile": False})
    driver.execute_cdp_cmd("Performance.enable", {})
    return driver


class Requests:
    """Every address the page asked for, from the browser's network log."""

    def __init__(self, driver):
        self.driver, self.urls = driver, set()

    def collect(self):
        for entry in self.driver.get_log("performance"):
            m = json.loads(entry["message"])["message"]
            if m["method"] == "Network.requestWillBeSent":
                self.urls.add(m["params"]["request"]["url"])
            elif m["method"] == "Network.webSocketCreated":
                self.urls.add(m["params"]["url"])


def plant_messages(watcher):
    return {m["seq"]: m for m in (json.loads(p) for t, p in watcher.messages() if t == "korvel/plant")}


def check_values(driver, watcher, colours):
    """Three plant messages in a row: the page shows each doser's values as the message has
    them, the bin in its material's colour."""
    seen = set()
    while len(seen) < 3:
        _, page = wait_for("a plant message on the page", lambda: (
            lambda p: p if p["seq"] and int(p["seq"]) not in seen else None)(
                driver.execute_script(READ_PAGE)), 10)
        seq = int(page["seq"])
        _, message = wait_for(f"plant message {seq} at the watcher",
                              lambda: plant_messages(watcher).get(seq), 5)
        for d in message["dosers"]:
            shown = page["dosers"][str(d["doser"])]
            expected = {
                "setpoint": str(d["setpoint"]), "correctedSetpoint": str(d["correctedSetpoint"]),
                "weight": str(d["weight"]), "material": str(d["material"]),
                "mode": MODES.get(d["mode"], ""), "gateOpen": str(d["gateOpen"]).lower(),
                "dosing": str(d["dosing"]).lower(),
                "loadCellFault": str(d["loadCellFault"]).lower(),
                "colour": colours[d["material"]] if d["material"] < len(colours) else "#000000",
            }
            if shown != expected:
                fail(f"doser {d['doser']} of plant message {seq}: the page shows {shown}, "
                     f"the message says {expected}")
        if page["stale"] != "false" or page["station"] != "online" or page["link"] != "good":
            fail(f"a running station shown as {page['station']}, link {page['link']}, "
                 f"stale {page['stale']}")
        seen.add(seq)
    print(f"ok: the six dosers of plant messages {sorted(seen)} as published")


def alarm_row(driver, state):
    rows = [a for a in driver.execute_script(READ_PAGE)["alarms"] if a["id"] == FAULT]
    return rows[0] if rows and rows[0]["state"] == state else None


def screenshots(driver, folder):
    """The page with an alarm active, as a 1920x1080 wall screen and a 390x844 phone (the
    whole page, scrolled), for the README."""
    for name, width, height, mobile in (("web-wall.png", 1920, 1080, False),
                                        ("web-phone.png", 390, 844, True)):
        metrics = {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile}
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
        if mobile:
            time.sleep(0.5)
            metrics["height"] = driver.execute_script("return document.documentElement.scrollHeight")
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
        time.sleep(1)
        driver.save_screenshot(str(Path(folder) / name))
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": 1920, "height": 1080, "deviceScaleFactor": 1, "mobile": False})
    print(f"screenshots in {folder}")


def check_alarm(driver, sim, display, station):
    sim.command(f"fault {FAULT} on")
    took, row = wait_for(f"alarm {FAULT} on the page", lambda: alarm_row(driver, "active-unack"), 2)
    if row["colour"] != ALARM_COLOURS["active-unack"] or "4" not in row["text"]:
        fail(f"the raised alarm shown as {row}")
    print(f"ok: a fault raised at the simulator on the page after {took:.2f} s: {row['text']}")
    if os.environ.get("KORVEL_WEB_SCREENSHOTS"):
        screenshots(driver, os.environ["KORVEL_WEB_SCREENSHOTS"])
    start = time.monotonic()
    display.key(station.process.pid, "F9")
    _, row = wait_for(f"alarm {FAULT} acknowledged on the page",
                      lambda: alarm_row(driver, "active-ack"), 2 + (time.monotonic() - start))
    took = time.monotonic() - start
    if took > 2:
        fail(f"the acknowledgement reached the page after {took:.2f} s")
    if row["colour"] != ALARM_COLOURS["active-ack"]:
        fail(f"the acknowledged alarm shown as {row}")
    print(f"ok: its acknowledgement at the station (F9) on the page after {took:.2f} s")
    sim.command(f"fault {FAULT} off")
    wait_for(f"alarm {FAULT} gone from the page once cleared", lambda: not any(
        a["id"] == FAULT for a in driver.execute_script(READ_PAGE)["alarms"]), 5)
    # The event lines travel on a topic of their own, after the list: waited for.
    kinds = lambda: {e["kind"] for e in driver.execute_script(READ_PAGE)["events"] if e["id"] == FAULT}
    wait_for("the alarm's raise, acknowledgement and clearing lines in the page's events",
             lambda: {"alarm", "acknowledgement", "clearing"} <= kinds(), 5)
    print("ok: cleared, it left the list; its event lines are in the page's events")


def check_read_only(driver, watcher, station_account):
    """The page's own account publishes nothing that anyone receives."""
    driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        window.korvel.client.publish('korvel/plant', 'forged by the page', { qos: 1 }, () => done());
    """)
    station_account.publish("korvel/marker", "after the forgery")
    wait_for("the station account's marker", lambda: ("korvel/marker", "after the forgery")
             in watcher.messages(), 10)
    if any(p == "forged by the page" for _, p in watcher.messages()):
        fail("the broker took a publication of the page's account")
    print("ok: the broker refused the page's account a publication")


def check_broker_restart(driver, broker):
    before = driver.execute_script(READ_PAGE)["seq"]
    broker.stop()
    took, _ = wait_for("the page greyed with the broker away", lambda: (
        lambda p: p["stale"] == "true" and p["greyed"] and p["broker"] == "disconnected")(
            driver.execute_script(READ_PAGE)), 6)
    page = driver.execute_script(READ_PAGE)
    if page["age"] != "нет данных":
        fail(f"the stale page says {page['age']!r}")
    print(f"ok: broker stopped, the page greyed after {took:.2f} s ({page['age']})")
    broker.start()
    took, page = wait_for("fresh plant values after the broker's restart", lambda: (
        lambda p: p if p["stale"] == "false" and not p["greyed"] and p["seq"] != before
        and p["station"] == "online" else None)(driver.execute_script(READ_PAGE)), 15)
    print(f"ok: broker started again, fresh values (plant message {page['seq']}) after {took:.2f} s")


def check_station_killed(driver, station):
    station.process.send_signal(signal.SIGKILL)
    station.process.wait(10)
    took, page = wait_for("the station shown offline", lambda: (
        lambda p: p if p["station"] == "offline" else None)(driver.execute_script(READ_PAGE)), 5)
    print(f"ok: the station killed, shown offline after {took:.2f} s ({page['stationText']})")


def check_language_and_prefix(driver, web_port):
    driver.get(f"http://127.0.0.1:{web_port}/?lang=en")
    _, page = wait_for("the English page", lambda: (lambda p: p if p["broker"] == "connected"
                       and p["station"] == "offline" else None)(driver.execute_script(READ_PAGE)), 10)
    title = driver.execute_script("return document.querySelector('h2').textContent")
    if page["stationText"] != "offline" or title != "Active alarms":
        fail(f"?lang=en shows {page['stationText']!r}, {title!r}")
    driver.get(f"http://127.0.0.1:{web_port}/?prefix=elsewhere")
    _, page = wait_for("the page of another station", lambda: (lambda p: p if p["broker"] ==
                       "connected" else None)(driver.execute_script(READ_PAGE)), 10)
    time.sleep(1)  # the retained messages of korvel/ would have come with the subscription
    page = driver.execute_script(READ_PAGE)
    if page["station"] != "unknown" or page["seq"] is not None:
        fail(f"?prefix=elsewhere shows the korvel station: {page['station']}, plant {page['seq']}")
    print("ok: ?lang=en in English, ?prefix=elsewhere shows no other station's data")


def browser_errors(driver, counts):
    """Fails on an error the browser logged that `counts` takes (the broker's missing favicon
    aside)."""
    for entry in driver.get_log("browser"):
        if entry["level"] == "SEVERE" and "favicon.ico" not in entry["message"] and counts(entry):
            fail(f"the browser reported an error: {entry['message']}")


def report_cost(driver):
    """The page's cost over 10 s in which the test asks it nothing: its own counters of the
    plant messages' handling, and the browser's script time of the page (its timers and every
    other message included) per plant message."""
    def measure():
        metrics = driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
        script = next(m["value"] for m in metrics if m["name"] == "ScriptDuration")
        return script, driver.execute_script("return {...window.korvel.stats}")
    script0, stats0 = measure()
    time.sleep(10)
    script1, stats1 = measure()
    count = stats1["plantMessages"] - stats0["plantMessages"]
    if count == 0:
        fail("no plant message reached the page in 10 s")
    print(f"cost: {count} plant messages in 10 s: the page's handling "
          f"{(stats1['plantMs'] - stats0['plantMs']) / count:.3f} ms each; the browser's script "
          f"time {(script1 - script0) * 1000 / count:.3f} ms per plant message, all the page's "
          f"work included")


def main(korvel, simulator, examples, web):
    programs = Programs(tempfile.mkdtemp(prefix="korvel-web-"))
    work = programs.work
    viewer = json.loads((Path(web) / "viewer.json").read_text())
    colours = json.loads((Path(web) / "colours.json").read_text())["materials"]
    broker = ExampleBroker(programs, examples, web,
                           {"station": "s3cret", viewer["user"]: viewer["password"]})
    driver = None
    try:
        broker.start()
        display = Display(programs)
        sim = Simulator(programs, simulator, ["--speed", "5"])
        station = Station(programs, korvel, sim.device, display=display.name, ini=(
            f"[Mqtt]\nUrl=mqtt://127.0.0.1:{broker.mqtt_port}\nUser=station\nPassword=s3cret\n"))
        watcher = Client(broker.mqtt_port, viewer["user"], viewer["password"])
        watcher.wait(watcher.connected, "connection of the watcher")
        watcher.subscribe("korvel/#")
        station_account = Client(broker.mqtt_port, "station", "s3cret")
        station_account.wait(station_account.connected, "connection of the station account")

        driver = browser(work)
        requests = Requests(driver)
        # What the browser loaded before the page (its own empty tab) is not the page's.
        driver.get("about:blank")
        requests.collect()
        requests.urls.clear()
        driver.get(f"http://127.0.0.1:{broker.web_port}/")
        wait_for("the station online on the page", lambda: driver.execute_script(READ_PAGE)[
            "station"] == "online", 60, step=0.2)
        check_values(driver, watcher, colours)
        check_alarm(driver, sim, display, station)
        check_read_only(driver, watcher, station_account)
        report_cost(driver)
        browser_errors(driver, lambda entry: True)

        check_broker_restart(driver, broker)
        check_station_killed(driver, station)
        requests.collect()
        check_language_and_prefix(driver, broker.web_port)
        requests.collect()
        # blob: and data: addresses are the page's own memory (the MQTT client's timer worker),
        # not requests to any host.
        foreign = sorted(u for u in requests.urls if urlsplit(u).scheme not in ("blob", "data")
                         and urlsplit(u).netloc != f"127.0.0.1:{broker.web_port}")
        if foreign or not requests.urls:
            fail(f"the page asked other hosts: {foreign}" if foreign else "no request was seen")
        print(f"ok: the page asked only the broker: {len(requests.urls)} addresses")
        # The broker's outage made the browser log the refused WebSocket connections.
        browser_errors(driver, lambda entry: entry["source"] == "javascript")
        watcher.stop()
        station_account.stop()
    except SystemExit:
        for name in ("station", "simulator", "mosquitto"):
            print(f"--- {name}:\n{programs.log(name)[-3000:]}", file=sys.stderr)
        raise
    finally:
        if driver:
            driver.quit()
        programs.close()


if __name__ == "__main__":
    main(*sys.argv[1:5])

#!/usr/bin/env python3
"""What the web view costs a browser that shows it for days: the page in Debian's Chromium
(headless), served by the package's broker configuration, fed at ten times the plant's rate
(ten plant messages a second, an event a second, the alarm list every 2 s and the shift's
totals every 5 s) by a publisher of its own, for 10 minutes.

Usage: PageCost.py [--minutes N] [--rate N]   (from the source tree; needs mosquitto,
chromium, chromium-driver, python3-selenium and python3-paho-mqtt)

Prints, for the first minute and for the whole run:
- the page's handling of a plant message (its own Performance API counters: performance.now()
  around parsing and drawing) and the browser's script time per plant message (every task of
  the page, its timers and the other topics included); goal at most 5 ms;
- the JavaScript heap after a forced garbage collection, at 1 minute and at the end; goal: level
  (at most 10 % or 1 MB above the first minute's, whichever is larger).
Exit status 1 when a goal is missed.
"""
import argparse
import json
import random
import sys
import tempfile
import threading
import time
from datetime import datetime
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "support"))
sys.path.insert(0, str(ROOT / "tests" / "web"))
from plant_run import Client, ExampleBroker, Programs, wait_for  # noqa: E402
from WebPageTest import browser  # noqa: E402

RUN = datetime.now().astimezone().isoformat(timespec="milliseconds")


def iso():
    return datetime.now().astimezone().isoformat(timespec="milliseconds")


class Publisher:
    """Publishes as the station would, with every value moving."""

    def __init__(self, client, rate):
        self.client, self.rate, self.seq, self.stop = client, rate, 0, threading.Event()

    def send(self, topic, body, retain=False, qos=1):
        self.seq += 1
        body.update(schema=1, run=RUN, seq=self.seq)
        self.client.c.publish(f"korvel/{topic}", json.dumps(body), qos, retain)

    def plant(self, i):
        r = random.Random(i)
        dosers = [{"doser": d, "setpoint": 1000 + 100 * d, "correctedSetpoint": 990 + 100 * d,
                   "weight": r.randint(-5, 1100 + 100 * d), "material": r.randint(0, 9),
                   "mode": r.choice(["local", "remote"]), "gateOpen": r.random() < 0.2,
                   "dosing": r.random() < 0.5, "loadCellFault": r.random() < 0.05} for d in range(1, 7)]
        furnace = lambda: {"batchesSet": 20, "batchesDone": r.randint(0, 20),
                           "cartPositionSet": r.randint(0, 6), "unloadMode": "automatic",
                           "cartGateFault": r.random() < 0.05, "cartFault": r.random() < 0.05,
                           "bunkersFilled": [r.random() < 0.5 for _ in range(8)]}
        return {"time": iso(), "dosers": dosers, "section1Mode": "automatic",
                "section2Mode": "remote",
                "skip": {"position": r.randint(0, 4), "down": r.random() < 0.3, "up": r.random() < 0.3,
                         "mode": "automatic", "fault": False, "upTime": 28, "downTime": 24},
                "conveyors": {k: r.random() < 0.5 for k in ("collecting", "chargeToBunker1",
                                                              "chargeToBunker2", "loading")},
                "bunkers": {"bunker2Level": r.randint(0, 100), "intermediateLevel": r.randint(0, 100)},
                "furnace1": furnace(), "furnace2": furnace(), "stop": r.random() < 0.05,
                "attention": r.random() < 0.1, "image": "00" * 130}

    def run(self):
        self.send("status", {"state": "online", "time": iso(), "version": "bench", "language": "ru",
                             "prefix": "korvel"}, retain=True)
        self.send("link", {"state": "good", "time": iso()}, retain=True)
        period, i, next_at = 1.0 / self.rate, 0, time.monotonic()
        while not self.stop.is_set():
            i += 1
            self.send("plant", self.plant(i), retain=True, qos=0)
            if i % self.rate == 0:
                self.send("event", {"time": iso(), "text": f"Событие {i}", "kind": "message"})
            if i % (2 * self.rate) == 0:
                alarms = [{"id": f"24.{k}", "state": random.choice(["active-unack", "active-ack", "cleared-unack"]),
                           "text": f"Авария {k}", "came": iso(), "cleared": None, "acknowledged": None}
                          for k in range(random.randint(0, 8))]
                self.send("alarms", {"time": iso(), "alarms": alarms}, retain=True)
            if i % (5 * self.rate) == 0:
                totals = [{"material": m, "mode": "automatic", "doses": i, "weight": 1000 * i}
                          for m in range(random.randint(1, 6))]
                self.send("shift", {"time": iso(), "date": "2026-12-13", "shift": 1,
                                    "totals": totals, "charges": i}, retain=True)
            next_at += period
            time.sleep(max(0.0, next_at - time.monotonic()))


def sample(driver):
    driver.execute_cdp_cmd("HeapProfiler.collectGarbage", {})
    metrics = {m["name"]: m["value"] for m in driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]}
    stats = driver.execute_script("return {...window.korvel.stats}")
    return {"time": time.monotonic(), "script": metrics["ScriptDuration"],
            "heap": metrics["JSHeapUsedSize"], **stats}


def per_message(a, b):
    count = b["plantMessages"] - a["plantMessages"]
    return count, (b["plantMs"] - a["plantMs"]) / count, (b["script"] - a["script"]) * 1000 / count


def main():
    args = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    args.add_argument("--minutes", type=float, default=10)
    args.add_argument("--rate", type=int, default=10, help="plant messages a second")
    args.add_argument("--check", action="store_true", help="load, and end (the build's check)")
    a = args.parse_args()
    if a.check:
        return 0
    programs = Programs(tempfile.mkdtemp(prefix="korvel-webbench-"))
    viewer = json.loads((ROOT / "web" / "viewer.json").read_text())
    broker = ExampleBroker(programs, ROOT / "packaging" / "examples", ROOT / "web",
                           {"station": "s3cret", viewer["user"]: viewer["password"]})
    driver = publisher = None
    try:
        broker.start()
        station = Client(broker.mqtt_port, "station", "s3cret")
        station.wait(station.connected, "connection of the publisher")
        publisher = Publisher(station, a.rate)
        thread = threading.Thread(target=publisher.run, daemon=True)
        thread.start()
        driver = browser(programs.work)
        driver.get(f"http://127.0.0.1:{broker.web_port}/")
        wait_for("plant data on the page", lambda: driver.execute_script(
            "return window.korvel && window.korvel.stats.plantMessages > 0"), 30)
        start = sample(driver)
        time.sleep(60)
        minute = sample(driver)
        time.sleep(max(0.0, a.minutes * 60 - 60))
        end = sample(driver)
        publisher.stop.set()
        thread.join()
        rows = []
        for name, x, y in (("first minute", start, minute), ("whole run", start, end)):
            count, handler, script = per_message(x, y)
            rows.append(script)
            print(f"{name}: {count} plant messages ({count / (y['time'] - x['time']):.1f}/s): "
                  f"the page's handling {handler:.3f} ms each, the browser's script time "
                  f"{script:.3f} ms per plant message")
        growth = end["heap"] - minute["heap"]
        print(f"JavaScript heap after garbage collection: {start['heap'] / 1e6:.2f} MB at the start, "
              f"{minute['heap'] / 1e6:.2f} MB after 1 minute, {end['heap'] / 1e6:.2f} MB after "
              f"{a.minutes:g} minutes ({growth / 1e6:+.3f} MB)")
        missed = []
        if max(rows) > 5:
            missed.append("script time per plant message above 5 ms")
        if growth > max(0.1 * minute["heap"], 1e6):
            missed.append("the heap grew")
        print("goals met" if not missed else "goal missed: " + "; ".join(missed))
        return 1 if missed else 0
    finally:
        if publisher:
            publisher.stop.set()
        if driver:
            driver.quit()
        programs.close()


if __name__ == "__main__":
    sys.exit(main())

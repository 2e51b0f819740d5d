#!/usr/bin/env python3
"""The historian bridge of docs/mqtt against a real broker, the simulator and the station.

Usage: HistorianTest.py KORVEL KORVEL_SIM HISTORIAN

Every dose the station writes to its dosing table arrives in the bridge's SQLite file once,
with the table's values; alarm transitions arrive; a message that comes twice (as QoS 1 may
deliver it) is kept once.
"""
import json
import signal
import sqlite3
import subprocess
import sys
import tempfile
from pathlib import Path

from dbfread import DBF

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from plant_run import Programs, Simulator, Station, fail, free_port, wait_for  # noqa: E402


def rows(db, query, params=()):
    with sqlite3.connect(db) as c:
        return c.execute(query, params).fetchall()


def main(korvel, simulator, historian):
    programs = Programs(tempfile.mkdtemp(prefix="korvel-historian-"))
    work = programs.work
    port = free_port()
    (work / "mosquitto.conf").write_text(
        f"listener {port} 127.0.0.1\nallow_anonymous true\npersistence false\n")
    try:
        programs.start("mosquitto", ["mosquitto", "-c", str(work / "mosquitto.conf")])
        db = work / "plant.sqlite"
        bridge = programs.start("bridge", [sys.executable, historian, "--port", str(port),
                                           "--client-id", "korvel-historian-test", str(db)],
                                stdout=subprocess.PIPE, text=True)
        # The bridge says when its subscription stands (the broker may need a moment to listen).
        if bridge.stdout.readline().strip() != "subscribed":
            fail("the bridge did not subscribe")
        sim = Simulator(programs, simulator, ["--speed", "20", "--faults", "30"])
        station = Station(programs, korvel, sim.device,
                          args=["--mqtt", f"mqtt://127.0.0.1:{port}"]).process
        wait_for("three doses in the SQLite file",
                 lambda: db.exists() and rows(db, "SELECT COUNT(*) FROM dose")[0][0] >= 3, 90)

        # A dose that comes again, as QoS 1 may deliver it, under its (run, seq).
        run, seq, t, doser, setpoint, weight, material, mode = rows(
            db, "SELECT * FROM dose ORDER BY seq LIMIT 1")[0]
        again = {"schema": 1, "run": run, "seq": seq, "time": t, "doser": doser,
                 "setpoint": setpoint + 1, "weight": weight, "material": material, "mode": mode,
                 "record": {}}
        subprocess.run(["mosquitto_pub", "-p", str(port), "-q", "1", "-t", "korvel/dose",
                        "-m", json.dumps(again)], check=True)

        station.send_signal(signal.SIGTERM)
        if station.wait(30) != 0:
            fail(f"the station ended with {station.returncode}")
        tables = sorted((work / "station" / "records").glob("doz_*.dbf"))
        table = [r for t in tables for r in DBF(str(t), encoding="cp1251")]
        wait_for("every dose of the table in the SQLite file",
                 lambda: rows(db, "SELECT COUNT(*) FROM dose")[0][0] >= len(table), 30)
        bridge.send_signal(signal.SIGTERM)
        bridge.wait(10)
        doses = rows(db, "SELECT doser, setpoint, weight, material, mode FROM dose ORDER BY seq")
        expected = [(int(r["DOZATOR"]), int(r["SKOR_ZAD"]), int(r["VES"]), int(r["COD_MAT"]),
                     "automatic" if r["REG_DOZ"].strip() == "Automatik" else "manual")
                    for r in table]
        if doses != expected:
            fail(f"the SQLite doses differ from the dosing table:\n{doses}\n{expected}")
        if rows(db, "SELECT setpoint FROM dose WHERE run = ? AND seq = ?", (run, seq)) != [
                (setpoint,)]:
            fail("a message that came twice was kept twice or replaced")
        raised = rows(db, "SELECT COUNT(*) FROM alarm WHERE transition = 'raise'")[0][0]
        if raised == 0:
            fail("no alarm transition arrived (the simulator raises faults)")
        print(f"ok: {len(doses)} doses as in the table, {raised} alarms raised, a repeat kept once")
    finally:
        programs.close()


if __name__ == "__main__":
    main(*sys.argv[1:4])

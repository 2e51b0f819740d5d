#!/usr/bin/env python3
"""What the station costs the control-room computer while it watches: the simulator at the
plant's own pace (--speed 1), the station on a virtual X display (Xvfb) with its main window
and the mimic open, or with the mimic closed; after a settling time, the processor time the
station and the X server take over the measured time, read from /proc, as a share of one core.

Usage: StationCpu.py KORVEL KORVEL_SIM [--seconds 120] [--settle 15] [--runs 5]
                     [--main-only] [--perf OUT.data]

The station's window fills the 1280x1024 screen, as maximised.
Prints each run's shares and their medians. Goals: the station at most 0.2 % of a core with
the mimic open, at most 0.1 % with only the main window. --perf records a profile of the
station (perf record -g) over the measured time of the first run.
Run it on a quiet machine: other work on the processors changes what it measures.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "support"))
from plant_run import Display, Programs, Simulator, Station  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User and system time of a process and its threads so far."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def one_run(args, perf_out):
    programs = Programs(tempfile.mkdtemp(prefix="korvel-cpubench-"))
    try:
        display = Display(programs)
        sim = Simulator(programs, args.simulator, ["--speed", "1"])
        station = Station(programs, args.korvel, sim.device, display=display.name)
        # Past the splash window, the main window is the station's only one.
        time.sleep(5)
        display.fill_screen(station.process.pid)
        time.sleep(args.settle)
        if station.process.poll() is not None:
            sys.exit(f"the station ended: {programs.log('station')[-2000:]}")
        if args.main_only:
            # The maximised mimic's close button stands at the right end of the main window's
            # menu bar.
            display.click(station.process.pid, 12, 9)
            time.sleep(2)
        perf = None
        if perf_out:
            perf = subprocess.Popen(["perf", "record", "-g", "-o", perf_out, "-p",
                                     str(station.process.pid)], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        s0, x0, t0 = cpu_seconds(station.process.pid), cpu_seconds(display.process.pid), time.monotonic()
        time.sleep(args.seconds)
        s1, x1, t1 = cpu_seconds(station.process.pid), cpu_seconds(display.process.pid), time.monotonic()
        if perf:
            perf.send_signal(2)
            perf.wait(60)
        return 100 * (s1 - s0) / (t1 - t0), 100 * (x1 - x0) / (t1 - t0)
    finally:
        programs.close()


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("korvel", nargs="?")
    p.add_argument("simulator", nargs="?")
    p.add_argument("--seconds", type=float, default=120)
    p.add_argument("--settle", type=float, default=15)
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--main-only", action="store_true", help="close the mimic before measuring")
    p.add_argument("--perf", help="record a profile of the first run into this file")
    p.add_argument("--check", action="store_true", help="load, and end (the build's check)")
    args = p.parse_args()
    if args.check:
        return 0
    if not args.korvel or not args.simulator:
        p.error("KORVEL and KORVEL_SIM are needed")
    what = "main window only" if args.main_only else "main window and mimic"
    stations, servers = [], []
    for run in range(args.runs):
        station, server = one_run(args, args.perf if run == 0 else None)
        stations.append(station)
        servers.append(server)
        print(f"run {run + 1}: station {station:.3f} %, X server {server:.3f} % of a core", flush=True)
    goal = 0.1 if args.main_only else 0.2
    median = statistics.median(stations)
    print(f"{what}, {args.seconds:g} s a run, median of {args.runs}: station {median:.3f} % "
          f"(goal at most {goal} %), X server {statistics.median(servers):.3f} % of a core")
    return 0 if median <= goal else 1


if __name__ == "__main__":
    sys.exit(main())

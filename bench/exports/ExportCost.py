#!/usr/bin/env python3
"""What the exports cost as whole processes on a busy day, against reading the same tables:
the history (150 000 weight snapshots), the protocol and the journal (40 000 doses, 10 000
events) and the day shift's report, each run as `korvel --export ... --pdf` under
/usr/bin/time -v; beside them python3-dbfread reading every record of the table and `cat` of
it. Prints the median wall time and peak memory of each (median of --runs), and each export's
time as a share of dbfread's read of its table.

Usage: ExportCost.py KORVEL BUSY_DAY [--runs 5] [--keep DIR]

BUSY_DAY is the benchmark's table writer (build/bench/exports/busy_day). Goal: the history
export at most 0.05 of dbfread's read, with a peak of at most 40 MB.
Run it on a quiet machine: other work on the processors changes what it measures.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

DATE = "2026-12-09"
TABLE = {"history": "arh", "protocol": "doz", "journal": "jur", "shift": "doz"}
READ = ("import sys, dbfread\n"
        "for record in dbfread.DBF(sys.argv[1], encoding='cp1251'):\n"
        "    pass\n")


def timed(command, env=None):
    """Wall seconds and peak resident kilobytes of one whole process."""
    done = subprocess.run(["/usr/bin/time", "-v", *command], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} failed:\n{done.stderr[-2000:]}")
    wall = re.search(r"Elapsed \(wall clock\) time.*: (?:(\d+):)?(\d+):([\d.]+)", done.stderr)
    peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)", done.stderr)
    hours, minutes, seconds = wall.groups()
    return int(hours or 0) * 3600 + int(minutes) * 60 + float(seconds), int(peak.group(1))


def median_of(runs, command, env=None):
    results = [timed(command, env) for _ in range(runs)]
    return statistics.median(r[0] for r in results), statistics.median(r[1] for r in results)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("korvel", nargs="?")
    p.add_argument("busy_day", nargs="?")
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--keep", help="write the day's tables here and keep them")
    p.add_argument("--check", action="store_true", help="load, and end (the build's check)")
    args = p.parse_args()
    if args.check:
        return
    if not args.korvel or not args.busy_day:
        p.error("KORVEL and BUSY_DAY are needed")
    work = Path(args.keep or tempfile.mkdtemp(prefix="korvel-exportbench-"))
    work.mkdir(parents=True, exist_ok=True)
    try:
        subprocess.run([args.busy_day, str(work), DATE], check=True)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        tag = DATE.replace("-", "_")
        print(f"{'':28}{'median s':>10}{'peak MB':>10}{'of dbfread':>12}")
        read = {}
        for prefix in ("arh", "doz", "jur"):
            table = work / f"{prefix}_{tag}.dbf"
            size = table.stat().st_size / 1e6
            read[prefix] = median_of(args.runs, ["/usr/bin/python3", "-c", READ, str(table)])
            cat = median_of(args.runs, ["cat", str(table)])
            print(f"{'dbfread ' + table.name:28}{read[prefix][0]:10.3f}{read[prefix][1] / 1024:10.1f}"
                  f"   ({size:.1f} MB)")
            print(f"{'cat ' + table.name:28}{cat[0]:10.3f}{cat[1] / 1024:10.1f}")
        base = [args.korvel, "--workdir", str(work), "--date", DATE]
        exports = {
            "history": ["--export", "history", "--doser", "1"],
            "protocol": ["--export", "protocol"],
            "journal": ["--export", "journal"],
            "shift": ["--export", "shift", "--shift", "2"],
        }
        for kind, extra in exports.items():
            pdf = work / f"{kind}.pdf"
            wall, peak = median_of(args.runs, base + extra + ["--pdf", str(pdf)], env)
            share = wall / read[TABLE[kind]][0]
            print(f"{'korvel --export ' + kind:28}{wall:10.3f}{peak / 1024:10.1f}{share:12.3f}")
        version = median_of(args.runs, [args.korvel, "--version"])
        print(f"{'korvel --version':28}{version[0]:10.3f}{version[1] / 1024:10.1f}")
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

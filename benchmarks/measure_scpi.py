#!/usr/bin/python3
"""Figures for the polled SCPI meters: the real program on each simulated model, on a
pseudo-terminal, on an Xvfb of its own, for a fixed time. Nothing is asserted; it prints
what it measured.

  readings/s    readings logged (CSV records) per second, default rate cap (20/s) and
                with --rate=1000 (as fast as the simulated meter answers)
  CPU ms/read   the program's processor time (user + system, from /proc) per reading
  against       the Fluke 45's stream at 20 readings a second, measured the same way

  benchmarks/measure_scpi.py [BUILD_DIR] [SECONDS]
"""
import os
import subprocess
import sys
import tempfile
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 10
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from figures import cpu_seconds, records, start, stop, stop_all, xvfb  # noqa: E402


def run(sim_args, program_args):
    work = tempfile.mkdtemp(prefix="dialwise-scpi-")
    for name in ("dialwise", "unit.ttf"):
        os.symlink(os.path.join(BUILD, name), os.path.join(work, name))
    sim = start([os.path.join(BUILD, "meter-sim")] + sim_args, stdout=subprocess.PIPE,
                stderr=subprocess.DEVNULL)
    device = sim.stdout.readline().decode().strip()
    program = start([os.path.join(work, "dialwise"), device] + program_args, cwd=work,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Counted from the first reading on, so identification and start-up stay out.
    deadline = time.monotonic() + 15
    while records(work) == 0 and time.monotonic() < deadline:
        time.sleep(0.05)
    first, cpu0, t0 = records(work), cpu_seconds(program.pid), time.monotonic()
    time.sleep(SECONDS)
    last, cpu1, t1 = records(work), cpu_seconds(program.pid), time.monotonic()
    stop(program)
    stop(sim)
    count = last - first
    rate = count / (t1 - t0)
    per = (cpu1 - cpu0) * 1000 / count if count else float("nan")
    return rate, per


def main():
    xvfb()
    try:
        print("%-28s %12s %14s" % ("meter", "readings/s", "CPU ms/read"))
        rate, per = run(["--rate", "20"], [])
        print("%-28s %12.1f %14.3f" % ("fluke45 stream (20/s)", rate, per))
        for model in ("34401a", "34461a", "sdm3055", "xdm1041", "2000", "8846a"):
            for cap in ([], ["--rate=1000"]):
                rate, per = run(["--model", model], cap)
                label = model + (" --rate=1000" if cap else " (cap 20/s)")
                print("%-28s %12.1f %14.3f" % (label, rate, per))
    finally:
        stop_all()


main()

#!/usr/bin/python3
"""Figures for the extras beside the reading and the web: the real program on the meter simulator, on
an Xvfb of its own. Nothing is asserted; it prints what it measured.

  cpu   processor time per reading at 20 readings a second with the trend band off,
        on, and with the statistics line too (rounds alternate, so load from other
        work falls on all of them alike)
  web   /reading.json requests per second from 4 clients at once; a reading's delay
        from the port to /reading.json; and, while the meter sends 20 readings a
        second, four kinds of abuse: the readings logged against those sent and the
        longest gap between two passes of the main loop while the meter sends (from
        strace's times of the loop's accept4 calls, one or more each pass; the loop
        sleeps when nothing comes, so only the time of the attack counts)

  benchmarks/measure_program.py [BUILD_DIR] [cpu|web|all]
"""
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
WHAT = sys.argv[2] if len(sys.argv) > 2 else "all"
WORK = tempfile.mkdtemp(prefix="dialwise-figures-")
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from figures import (TICKS, cpu_ticks, free_port, records, start, stop, stop_all,  # noqa: E402
                     xvfb)
from figures import program as start_program  # noqa: E402
from figures import simulator as start_simulator  # noqa: E402


def simulator(*options, stdin=None):
    return start_simulator(BUILD, WORK, *options, stdin=stdin)


def program(device, *args):
    return start_program(BUILD, WORK, device, *args)


def volts_file(lines):
    path = os.path.join(WORK, "volts-%d.txt" % lines)
    with open(path, "w") as f:
        for i in range(lines):
            f.write("+1.%04dE+0 VDC\n" % ((i * 37) % 10000))
    return path


def load():
    return open("/proc/loadavg").read().split()[0]


def measure_cpu(seconds=15, rounds=3):
    print("CPU per reading at 20 readings/s (%d s a case, %d rounds, load %s at start)" % (seconds, rounds, load()))
    path = volts_file(2000)
    cases = [("trend and statistics off", []), ("trend on (-t)", ["-t"]), ("trend and statistics on", ["-s", "-t"])]
    totals = {name: [0, 0] for name, _ in cases}
    for _ in range(rounds):
        for name, args in cases:
            sim, device = simulator("--file", path, "--rate", "20")
            p, run = program(device, *args)
            time.sleep(3)
            t0, r0 = cpu_ticks(p.pid), records(run)
            time.sleep(seconds)
            t1, r1 = cpu_ticks(p.pid), records(run)
            totals[name][0] += t1 - t0
            totals[name][1] += r1 - r0
            stop(p)
            stop(sim)
    base = None
    for name, _ in cases:
        ticks, readings = totals[name]
        ms = 1000.0 * ticks / TICKS / max(1, readings)
        base = base or ms
        print("  %-26s %6.3f ms CPU per reading  (%d readings, %+.0f %% against off)" % (name, ms, readings, 100 * (ms / base - 1)))
    print("  load at the end: %s" % load())


def get(port, path, timeout=5):
    s = socket.create_connection(("127.0.0.1", port), timeout=timeout)
    s.sendall(("GET %s HTTP/1.1\r\nHost: x\r\n\r\n" % path).encode())
    data = b""
    while True:
        chunk = s.recv(65536)
        if not chunk:
            break
        data += chunk
    s.close()
    return data


def requests_per_second(port, clients=4, seconds=10):
    counts = [0] * clients
    stop_at = time.monotonic() + seconds

    def client(i):
        while time.monotonic() < stop_at:
            if get(port, "/reading.json").startswith(b"HTTP/1.1 200"):
                counts[i] += 1

    threads = [threading.Thread(target=client, args=(i,)) for i in range(clients)]
    [t.start() for t in threads]
    [t.join() for t in threads]
    return sum(counts) / seconds


def delays(port, sim_stdin, samples=20):
    found = []
    for i in range(samples):
        value = "+%d.%04dE+0 VDC" % (i % 9 + 1, 1000 + i)
        text = value.split("E")[0]
        sim_stdin.write((value + "\n").encode())
        sim_stdin.flush()
        sent = time.monotonic()
        while b'"text":"%s"' % text.encode() not in get(port, "/reading.json"):
            pass
        found.append((time.monotonic() - sent) * 1000)
        time.sleep(0.2)
    found.sort()
    return found[len(found) // 2], found[-1]


# ---- abuse, each while the meter sends 20 readings a second ----

def silent_clients(port, until, n=200):
    socks = []
    while time.monotonic() < until:
        while len(socks) < n:
            try:
                socks.append(socket.create_connection(("127.0.0.1", port), timeout=1))
            except OSError:
                break
        # Those the server answered (and closed) come back.
        alive = []
        for s in socks:
            s.setblocking(False)
            try:
                if s.recv(4096) == b"":
                    s.close()
                    continue
            except BlockingIOError:
                pass
            except OSError:
                s.close()
                continue
            alive.append(s)
        socks = alive
        time.sleep(0.05)
    for s in socks:
        s.close()


def slow_sender(port, until, total=10 * 1024 * 1024):
    sent = 0
    chunk = b"x" * 16384
    while sent < total and time.monotonic() < until:
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=1)
            s.sendall(b"POST /upload HTTP/1.1\r\nContent-Length: %d\r\n" % total)
            while sent < total and time.monotonic() < until:
                s.sendall(chunk)
                sent += len(chunk)
                time.sleep(0.01)
        except OSError:
            pass
    return sent


def never_reader(port, until):
    socks = []
    while time.monotonic() < until:
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=1)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            s.sendall(b"GET /unit.ttf HTTP/1.1\r\n\r\n")
            socks.append(s)
        except OSError:
            pass
        time.sleep(0.05)
    for s in socks:
        s.close()


def thousand_at_once(port, until):
    socks = []
    for _ in range(1000):
        s = socket.socket()
        s.setblocking(False)
        try:
            s.connect(("127.0.0.1", port))
        except BlockingIOError:
            pass
        except OSError:
            pass
        socks.append(s)
    for s in socks:
        s.close()
    while time.monotonic() < until:
        time.sleep(0.1)


def longest_gap(trace, start, end):
    times = []
    for line in open(trace):
        m = re.match(r"(?:\d+\s+)?(\d+\.\d+) accept4", line)
        if m and start <= float(m.group(1)) <= end:
            times.append(float(m.group(1)))
    gaps = [b - a for a, b in zip(times, times[1:])]
    return (max(gaps) * 1000 if gaps else float("nan")), len(times)


def abuse_case(name, attack, seconds=10):
    lines = 20 * seconds
    sim, device = simulator("--file", volts_file(lines), "--once", "--rate", "20")
    port = free_port()
    p, run = program(device, "-port%d" % port)
    while True:  # until the server listens
        try:
            get(port, "/reading.json")
            break
        except OSError:
            time.sleep(0.05)
    trace = os.path.join(WORK, "trace-%s.txt" % name.replace(" ", "-"))
    strace = start(["strace", "-qq", "-ttt", "-e", "trace=accept4", "-p", str(p.pid), "-o", trace],
                   stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    start_wall = time.time()
    until = time.monotonic() + seconds
    result = attack(port, until) if attack else time.sleep(seconds)
    time.sleep(max(0, until - time.monotonic()) + 3)  # the meter's last lines, drained
    stop(strace)
    logged = records(run)
    gap, calls = longest_gap(trace, start_wall, start_wall + seconds)
    extra = " (sent %d MB)" % (result // (1024 * 1024)) if isinstance(result, int) else ""
    print("  %-40s sent %4d  logged %4d  longest pass gap %6.1f ms%s" % (name, lines, logged, gap, extra))
    stop(p)
    stop(sim)


def measure_web():
    print("Web (load %s at start)" % load())
    sim_in = subprocess.PIPE
    # At its highest rate the simulator passes a line on within a millisecond, so the
    # delay below is the program's.
    sim, device = simulator("--stdin", "--rate", "1000", stdin=sim_in)
    port = free_port()
    p, run = program(device, "-port%d" % port)
    time.sleep(1)
    for _ in range(2):
        print("  /reading.json from 4 clients at once: %.1f requests/s" % requests_per_second(port))
    median, worst = delays(port, sim.stdin)
    print("  a reading's delay from the port to /reading.json: median %.1f ms, longest %.1f ms (20 readings)" % (median, worst))
    stop(p)
    stop(sim)
    print("  abuse while the meter sends 20 readings/s for 10 s:")
    abuse_case("no abuse", None)
    abuse_case("200 clients that connect and say nothing", silent_clients)
    abuse_case("a client that sends 10 MB slowly", slow_sender)
    abuse_case("a client that never reads its answer", never_reader)
    abuse_case("1000 connections opened and closed at once", thousand_at_once)
    print("  load at the end: %s" % load())


try:
    xvfb()
    print("dialwise figures, %d processors" % os.cpu_count())
    if WHAT in ("cpu", "all"):
        measure_cpu()
    if WHAT in ("web", "all"):
        measure_web()
finally:
    stop_all()
    subprocess.run(["rm", "-rf", WORK])

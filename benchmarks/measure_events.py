#!/usr/bin/python3
"""Figures for /events: the real program on the meter simulator, on an Xvfb of its own.
Nothing is asserted; it prints what it measured.

  delay  a reading's delay to an /events client on loopback: the client's calendar
         clock when the event's last byte came, less the reading's own "time" (the
         moment the program had the line's last byte, to the millisecond); and, as a
         second figure, from the simulator's write of the line to the event
  cpu    processor time per reading at 20 readings a second with no subscriber and
         with 32 subscribers reading /events (rounds alternate, so load from other
         work falls on both alike)

  benchmarks/measure_events.py [BUILD_DIR] [delay|cpu|all]
"""
import datetime
import json
import os
import select
import socket
import sys
import tempfile
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
WHAT = sys.argv[2] if len(sys.argv) > 2 else "all"
WORK = tempfile.mkdtemp(prefix="dialwise-figures-")
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from figures import TICKS, cpu_ticks, free_port, records, stop, stop_all, xvfb  # noqa: E402
from figures import program as start_program  # noqa: E402
from figures import simulator as start_simulator  # noqa: E402


def simulator(*options, stdin=None):
    return start_simulator(BUILD, WORK, *options, stdin=stdin)


def program(device, port):
    return start_program(BUILD, WORK, device, "-port%d" % port)


def subscribe(port):
    for _ in range(100):
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=5)
            s.sendall(b"GET /events HTTP/1.1\r\nHost: x\r\n\r\n")
            return s
        except OSError:
            time.sleep(0.1)
    raise RuntimeError("no listener on %d" % port)


def measure_delay(samples=200):
    print("Delay of a reading to an /events client on loopback (%d readings)" % samples)
    r, w = os.pipe()
    sim, device = simulator("--stdin", "--rate", "1000", stdin=r)
    port = free_port()
    p, _ = program(device, port)
    s = subscribe(port)
    s.setblocking(False)
    buffer = b""
    from_stamp, from_write = [], []
    for i in range(samples):
        line = "+%d.%04dE+0 VDC\n" % (i % 9 + 1, i)
        written = time.time()
        os.write(w, line.encode())
        got = None
        while got is None:
            select.select([s], [], [], 1)
            chunk = s.recv(65536)
            now = time.time()
            buffer += chunk
            while b"\n\n" in buffer:
                event, buffer = buffer.split(b"\n\n", 1)
                for field in event.split(b"\n"):
                    if field.startswith(b"data: {\"sequence\""):
                        got = json.loads(field[6:])
                        arrived = now
        stamp = datetime.datetime.fromisoformat(got["time"]).timestamp()
        from_stamp.append((arrived - stamp) * 1000)
        from_write.append((arrived - written) * 1000)
        time.sleep(0.05)
    for name, values in (("from the program's arrival stamp", from_stamp),
                         ("from the simulator's write", from_write)):
        values.sort()
        print("  %-34s median %.2f ms, 90th %.2f ms, max %.2f ms" % (
            name, values[len(values) // 2], values[len(values) * 9 // 10], values[-1]))
    s.close()
    stop(p)
    stop(sim)
    os.close(w)


def measure_cpu(seconds=20, rounds=3):
    print("CPU per reading at 20 readings/s, no subscriber against 32 (%d s a case, %d rounds, "
          "load %s)" % (seconds, rounds, open("/proc/loadavg").read().split()[0]))
    totals = {0: [0, 0], 32: [0, 0]}
    for _ in range(rounds):
        for subscribers in (0, 32):
            sim, device = simulator("--rate", "20")
            port = free_port()
            p, run = program(device, port)
            socks = [subscribe(port) for _ in range(subscribers)]
            time.sleep(3)
            t0, r0 = cpu_ticks(p.pid), records(run)
            end = time.monotonic() + seconds
            while time.monotonic() < end:
                ready, _, _ = select.select(socks, [], [], 0.2) if socks else ([], [], time.sleep(0.2))
                for s in ready:
                    s.recv(65536)
            t1, r1 = cpu_ticks(p.pid), records(run)
            totals[subscribers][0] += t1 - t0
            totals[subscribers][1] += r1 - r0
            for s in socks:
                s.close()
            stop(p)
            stop(sim)
    base = None
    for subscribers in (0, 32):
        ticks, readings = totals[subscribers]
        ms = 1000.0 * ticks / TICKS / max(1, readings)
        base = base or ms
        print("  %2d subscribers  %6.3f ms CPU per reading  (%d readings, %+.0f %% against none)" % (
            subscribers, ms, readings, 100 * (ms / base - 1)))


try:
    xvfb()
    if WHAT in ("delay", "all"):
        measure_delay()
    if WHAT in ("cpu", "all"):
        measure_cpu()
finally:
    stop_all()

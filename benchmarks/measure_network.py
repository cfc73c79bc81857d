#!/usr/bin/python3
"""Measures the program on a meter behind ser2net against the same meter on a direct
pseudo-terminal, and prints the figures (nothing is asserted):

  - for each port (the direct pseudo-terminal, ser2net's raw TCP accepter and its
    telnet(rfc2217) accepter, all three at once): RATE readings a second for SECONDS,
    each with a value of its own; readings lost (sent but not in the program's CSV
    file), and the delay from the moment this script wrote a reading's line to the
    moment the program read its last byte (the program's --capture, laid on this
    script's clock by the capture's start on the monotonic clock): median, 90th and
    99th percentile, and the median added by each network port;
  - the program's processor use while the far end is unreachable (ser2net stopped:
    every 2 s a connection is tried and refused), beside a meter that is connected
    and silent, over IDLE_SECONDS each (from /proc/PID/stat).

This script is the meter itself: it answers *IDN? and FORMAT 2 on each
pseudo-terminal and then sends the readings. Run it under an X server:

  xvfb-run -a -s "-screen 0 1280x1024x24" benchmarks/measure_network.py [BUILD_DIR] [SECONDS] [RATE]
  IDLE_SECONDS=60 ...                               (defaults: build, 600, 20; idle 60)
"""
import os
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 600
RATE = float(sys.argv[3]) if len(sys.argv) > 3 else 20
IDLE_SECONDS = float(os.environ.get("IDLE_SECONDS", "60"))
PROGRAM = os.path.join(BUILD, "dialwise")
TICKS = os.sysconf("SC_CLK_TCK")
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from figures import PtyMeter, free_port  # noqa: E402


class Meter(PtyMeter):
    def __init__(self):
        super().__init__()
        self.sent = {}  # line -> the moment its last byte was written

    def send_reading(self, number):
        self.sent[self.write_reading(number)] = time.monotonic()


CHILDREN = []


def start_ser2net(directory, device, raw_port, telnet_port):
    config = os.path.join(directory, "ser2net.yaml")
    with open(config, "w") as f:
        for name, accepter in (("raw", "tcp,127.0.0.1,%d" % raw_port),
                               ("telnet", "telnet(rfc2217),tcp,127.0.0.1,%d" % telnet_port)):
            f.write("connection: &%s\n  accepter: %s\n  connector: serialdev,%s,9600n81,local\n"
                    "  options:\n    chardelay: false\n" % (name, accepter, device))
    process = subprocess.Popen(["ser2net", "-n", "-d", "-c", config],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    CHILDREN.append(process)
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", raw_port), timeout=0.1).close()
            break
        except OSError:
            time.sleep(0.05)
    time.sleep(0.3)  # ser2net lets the device go a moment after that probe
    return process


def start_program(directory, port, *extra):
    process = subprocess.Popen([PROGRAM, port, *extra], cwd=directory,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    CHILDREN.append(process)
    return process


def capture_arrivals(path):
    """Each complete line the program read, with the moment (on this script's clock)
    of the read that brought its last byte."""
    arrivals = {}
    start_ms = None
    pending = b""
    with open(path, "rb") as f:
        for raw in f:
            text = raw.rstrip(b"\n").decode("latin-1")
            if text.startswith("# started at "):
                start_ms = float(text.split()[3])
                continue
            if text.startswith("#") or not text:
                continue
            at, direction, data = text.split(" ", 2)
            if direction != "<":
                continue
            pending += data.encode("latin-1").decode("unicode_escape").encode("latin-1")
            moment = (start_ms + float(at)) / 1000
            while b"\r\n" in pending:
                line, pending = pending.split(b"\r\n", 1)
                arrivals.setdefault(line, moment)
    return arrivals


def csv_lines(directory):
    names = [n for n in os.listdir(directory) if n.endswith(".csv")]
    if not names:
        return 0
    with open(os.path.join(directory, names[0]), "rb") as f:
        return max(0, f.read().count(b"\r\n") - 1)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def main():
    if not os.access(PROGRAM, os.X_OK):
        sys.exit("missing %s: build first" % PROGRAM)
    work = tempfile.mkdtemp(prefix="dialwise-network-")
    meters = {name: Meter() for name in ("direct", "raw", "rfc2217")}
    raw_port, telnet_port = free_port(), free_port()
    ser2net_raw = start_ser2net(os.path.join(work), meters["raw"].device, raw_port, free_port())
    os.makedirs(os.path.join(work, "t"), exist_ok=True)
    ser2net_telnet = start_ser2net(os.path.join(work, "t"), meters["rfc2217"].device, free_port(),
                                   telnet_port)
    ports = {"direct": meters["direct"].device,
             "raw": "socket://127.0.0.1:%d" % raw_port,
             "rfc2217": "rfc2217://127.0.0.1:%d" % telnet_port}
    programs = {}
    for name, port in ports.items():
        directory = os.path.join(work, name)
        os.makedirs(directory)
        programs[name] = (start_program(directory, port, "--capture", "run.cap"), directory)
    begun = time.monotonic()
    while not all(m.streaming for m in meters.values()):
        for meter in meters.values():
            meter.serve()
        if time.monotonic() - begun > 20:
            sys.exit("a program did not set the meter up: %s" %
                     [n for n, m in meters.items() if not m.streaming])
        time.sleep(0.002)
    print("load before: %s" % open("/proc/loadavg").read().strip())
    print("%d readings a second for %d s on each port, all three at once" % (RATE, SECONDS))
    start = time.monotonic()
    count = int(SECONDS * RATE)
    for number in range(count):
        due = start + number / RATE
        while True:
            for meter in meters.values():
                meter.serve()
            left = due - time.monotonic()
            if left <= 0:
                break
            time.sleep(min(left, 0.005))
        for meter in meters.values():
            meter.send_reading(number)
    time.sleep(1)
    print("load after: %s" % open("/proc/loadavg").read().strip())
    medians = {}
    for name, (process, directory) in programs.items():
        process.send_signal(signal.SIGTERM)
        process.wait(timeout=10)
        arrivals = capture_arrivals(os.path.join(directory, "run.cap"))
        sent = meters[name].sent
        delays = [(arrivals[line] - moment) * 1000 for line, moment in sent.items() if line in arrivals]
        logged = csv_lines(directory)
        medians[name] = statistics.median(delays)
        print("%-8s sent %d, logged %d, lost %d; delay to the program's read: median %.3f ms, "
              "90%% %.3f ms, 99%% %.3f ms, max %.3f ms" %
              (name, len(sent), logged, len(sent) - logged, medians[name],
               percentile(delays, 0.9), percentile(delays, 0.99), max(delays)))
    for name in ("raw", "rfc2217"):
        print("added by %s through ser2net: median %.3f ms" % (name, medians[name] - medians["direct"]))

    # Idle: a connected meter that sends nothing, and a far end that refuses.
    silent_dir = os.path.join(work, "silent")
    os.makedirs(silent_dir)
    silent_meter = Meter()
    silent = start_program(silent_dir, silent_meter.device, "-nolog")
    away_dir = os.path.join(work, "away")
    os.makedirs(away_dir)
    away = start_program(away_dir, ports["raw"], "-nolog")
    meters["raw"].streaming = False
    begun = time.monotonic()
    while not (silent_meter.streaming and meters["raw"].streaming) and time.monotonic() - begun < 20:
        silent_meter.serve()
        meters["raw"].serve()
        time.sleep(0.002)
    ser2net_raw.terminate()
    ser2net_raw.wait()
    time.sleep(3)
    before = {p.pid: cpu_seconds(p.pid) for p in (silent, away)}
    time.sleep(IDLE_SECONDS)
    for label, process in (("connected, silent meter", silent),
                           ("far end unreachable (ser2net stopped)", away)):
        used = cpu_seconds(process.pid) - before[process.pid]
        print("idle, %s: %.2f%% of a processor over %d s" % (label, 100 * used / IDLE_SECONDS,
                                                             IDLE_SECONDS))
        process.send_signal(signal.SIGTERM)
        process.wait(timeout=10)
    ser2net_telnet.terminate()
    ser2net_telnet.wait()
    print("work directory: %s" % work)


if __name__ == "__main__":
    try:
        main()
    finally:
        for child in CHILDREN:
            if child.poll() is None:
                child.terminate()
                child.wait()

#!/usr/bin/python3
"""Measures the delay of a reading from the meter to the MQTT broker on loopback, and
prints the figures (nothing is asserted): RATE readings a second for SECONDS, each
with a value of its own, written by this script (the meter) to a pseudo-terminal the
program reads; Debian's mosquitto on a free port; mosquitto_sub stamping each value
on dialwise/<id>/sensor/voltage_dc with the moment it arrived (-F %U, the calendar
clock, the same clock this script stamps the moment it wrote the line's last byte
with). The delay is the subscriber's stamp minus the write: meter to program, program
to broker, broker to subscriber. Median, 90th and 99th percentile, and the readings
that never arrived. Run it under an X server:

  xvfb-run -a -s "-screen 0 1280x1024x24" benchmarks/measure_mqtt.py [BUILD_DIR] [SECONDS] [RATE]
                                                       (defaults: build, 60, 20)
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 60
RATE = float(sys.argv[3]) if len(sys.argv) > 3 else 20
PROGRAM = os.path.join(BUILD, "dialwise")
TOPIC = "dialwise/fluke_45_0/sensor/voltage_dc"
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib"))
from figures import PtyMeter, free_port  # noqa: E402


class Meter(PtyMeter):
    def __init__(self):
        super().__init__()
        self.sent = {}  # value (rounded to 4 places) -> calendar time of the last byte

    def send_reading(self, number):
        line = self.write_reading(number)
        self.sent[round(float(line.split()[0]), 4)] = time.time()


def main():
    children = []
    work = tempfile.mkdtemp(prefix="measure-mqtt-")
    try:
        port = free_port()
        config = os.path.join(work, "mosquitto.conf")
        with open(config, "w") as f:
            f.write("listener %d 127.0.0.1\nallow_anonymous true\npersistence false\n" % port)
            if os.getuid() == 0:
                f.write("user root\n")
        children.append(subprocess.Popen(["mosquitto", "-c", config], stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL))
        time.sleep(0.5)
        received = os.path.join(work, "received")
        with open(received, "w") as out:
            children.append(subprocess.Popen(
                ["mosquitto_sub", "-h", "127.0.0.1", "-p", str(port), "-F", "%U %p", "-t", TOPIC],
                stdout=out, stderr=subprocess.DEVNULL))
        meter = Meter()
        children.append(subprocess.Popen(
            [PROGRAM, meter.device, "-nolog", "--mqtt", "mqtt://127.0.0.1:%d" % port], cwd=work,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        deadline = time.monotonic() + 10
        while not meter.streaming and time.monotonic() < deadline:
            meter.serve()
            time.sleep(0.005)
        if not meter.streaming:
            sys.exit("measure_mqtt: the program never set the meter up")
        time.sleep(2)  # the connection to the broker is made
        count = int(SECONDS * RATE)
        start = time.monotonic()
        for number in range(1, count + 1):
            due = start + number / RATE
            while time.monotonic() < due:
                meter.serve()
                time.sleep(min(0.002, max(0.0, due - time.monotonic())))
            meter.send_reading(number)
        time.sleep(2)
        delays = []
        with open(received) as f:
            for line in f:
                stamp, _, value = line.strip().partition(" ")
                try:
                    key = round(float(value), 4)
                except ValueError:
                    continue
                if key in meter.sent:
                    delays.append((float(stamp) - meter.sent.pop(key)) * 1000)
        delays.sort()
        if not delays:
            sys.exit("measure_mqtt: no reading reached the broker")
        quantile = lambda q: delays[min(len(delays) - 1, int(q * len(delays)))]
        print("readings sent %d at %g/s, arrived %d, lost %d" %
              (count, RATE, len(delays), len(meter.sent)))
        print("meter to broker to subscriber on loopback: median %.2f ms, p90 %.2f ms, "
              "p99 %.2f ms, max %.2f ms" %
              (statistics.median(delays), quantile(0.9), quantile(0.99), delays[-1]))
    finally:
        for child in reversed(children):
            child.terminate()
            try:
                child.wait(5)
            except subprocess.TimeoutExpired:
                child.kill()
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()

"""What the figure scripts share: the processes they start (ended together at the end),
a virtual X server of their own, a free loopback port, the meter simulator and the
program on it, a Fluke 45 of the script's own on a pseudo-terminal, the program's CSV records, and processor time from /proc."""
import os
import pty
import select
import signal
import socket
import subprocess
import tempfile
import time
import tty

TICKS = os.sysconf("SC_CLK_TCK")
children = []


def start(argv, **kw):
    p = subprocess.Popen(argv, **kw)
    children.append(p)
    return p


def stop(p):
    if p.poll() is None:
        p.send_signal(signal.SIGTERM)
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def stop_all():
    for child in reversed(children):
        stop(child)


def xvfb():
    r, w = os.pipe()
    start(["Xvfb", "-displayfd", str(w), "-nolisten", "tcp", "-screen", "0", "1280x1024x24"],
          pass_fds=[w], stderr=subprocess.DEVNULL)
    os.close(w)
    os.environ["DISPLAY"] = ":" + os.read(r, 64).decode().split()[0]


def free_port():
    """A free port on 127.0.0.1 that -port## can name (it takes at most 32767)."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    return port if port < 32768 else 20000 + port % 10000


def simulator(build, work, *options, stdin=None):
    """meter-sim with these options; returns it and the device it serves."""
    out = os.path.join(work, "sim-%d.out" % len(children))
    sim = start([build + "/meter-sim", *options], stdout=open(out, "w"), stderr=subprocess.DEVNULL,
                stdin=stdin if stdin is not None else subprocess.DEVNULL)
    while not os.path.getsize(out):
        time.sleep(0.02)
    return sim, open(out).readline().strip()


def program(build, work, device, *args):
    """The program on the device, in a folder of its own; returns it and the folder once
    its logs exist."""
    run = tempfile.mkdtemp(dir=work)
    p = start([build + "/dialwise", device, *args], cwd=run, stderr=subprocess.DEVNULL)
    while not [n for n in os.listdir(run) if n.endswith(".csv")]:
        time.sleep(0.05)
    return p, run


def records(run):
    """The records in the CSV file of a run's folder; 0 before it has one."""
    csv = [n for n in os.listdir(run) if n.endswith(".csv")]
    if not csv:
        return 0
    with open(os.path.join(run, csv[0]), "rb") as f:
        return max(0, f.read().count(b"\r\n") - 1)


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def cpu_seconds(pid):
    return cpu_ticks(pid) / TICKS


class PtyMeter:
    """A Fluke 45 on a pseudo-terminal of the script's own: it answers the program's
    identification and FORMAT 2, and writes the readings it is given."""

    IDENT = b"FLUKE, 45, 0, 1.6 D1.6\r\n=>\r\n"

    def __init__(self):
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)
        self.device = os.ttyname(self.slave)
        self.heard = b""
        self.streaming = False

    def serve(self):
        """Answers what the program asked since the last call."""
        while select.select([self.master], [], [], 0)[0]:
            try:
                got = os.read(self.master, 4096)
            except OSError:
                return  # no one has the device open (ser2net between connections)
            if not got:
                return
            self.heard += got
            while b"\n" in self.heard:
                line, self.heard = self.heard.split(b"\n", 1)
                command = line.strip().upper()
                if command == b"*IDN?":
                    os.write(self.master, self.IDENT)
                elif command == b"FORMAT 2":
                    os.write(self.master, b"=>\r\n")
                    self.streaming = True

    def write_reading(self, number):
        """A volts reading made of the last five digits of number; returns the line
        without its CR LF."""
        line = b"+%d.%04dE+0 VDC" % (number // 10000 % 10, number % 10000)
        os.write(self.master, line + b"\r\n")
        return line

#!/usr/bin/env python3
"""The verdict of scripts/soak-box, from the files it left in its directory: the
readings the simulator sent (its capture, cut into lines by the program's own rules,
each with the moment its last byte was sent) against the log lines and CSV records,
line by line; the stamps against those moments; the web fetches while the box was up;
the exit code. Prints the figures and a line per check; exits 1 when a check fails."""
import glob
import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from soak_report import agree, csv_records, is_reading, log_lines  # noqa: E402

# How far a stamp may lie from the moment its reading was sent, in seconds.
STAMP_LIMIT_S = 1.0


def unescape(text):
    """The capture's escaped bytes back to bytes (backslash, \\r, \\n, \\xNN)."""
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            out += c.encode("latin-1")
            i += 1
            continue
        code = text[i + 1]
        if code == "\\":
            out += b"\\"
            i += 2
        elif code == "r":
            out += b"\r"
            i += 2
        elif code == "n":
            out += b"\n"
            i += 2
        elif code == "x":
            out.append(int(text[i + 2:i + 4], 16))
            i += 4
        else:
            raise ValueError(f"unknown escape \\{code}")
    return bytes(out)


def readings_with_times(capture):
    """(line, milliseconds since the simulator started) of every reading line the
    simulator sent, completed by a CR, in order."""
    readings = []
    partial = b""
    for row in capture.splitlines()[1:]:
        ms, way, data = row.split(" ", 2)
        if way != "<":
            continue
        for byte in unescape(data):
            if byte == 0x0A:
                continue
            if byte == 0x0D:
                if is_reading(partial):
                    readings.append((partial, float(ms)))
                partial = b""
            else:
                partial += bytes([byte])
    return readings


def stamp_seconds(line):
    """A log line's date and time as seconds since the epoch, local time."""
    text = line[:19].decode("latin-1")
    return time.mktime(time.strptime(text, "%m-%d-%Y %H:%M:%S"))


def main():
    directory = sys.argv[1]

    def read(name, mode="r"):
        path = os.path.join(directory, name)
        if not os.path.exists(path):
            return b"" if "b" in mode else ""
        with open(path, mode) as f:
            return f.read()

    failures = []

    def check(ok, text):
        print(("  ok    " if ok else "  FAIL  ") + text)
        if not ok:
            failures.append(text)

    sim_start = float(read("sim_start.txt").strip() or 0)
    box_up = float(read("box_up.txt").strip() or 0)
    box_answered = float(read("box_answered.txt").strip() or 0)
    sent = readings_with_times(read("capture.txt"))
    log_files = glob.glob(os.path.join(directory, "*.log"))
    csv_files = glob.glob(os.path.join(directory, "*.csv"))
    log, torn_log = log_lines(open(log_files[0], "rb").read() if log_files else b"")
    records, torn_csv = csv_records(open(csv_files[0], "rb").read() if csv_files else b"")

    print(f"soak-box: box up for {box_answered - box_up:.1f} s, "
          f"from {box_up - sim_start:.1f} s after the start")
    print(f"  readings sent {len(sent)}, log lines {len(log)}, CSV records {len(records)}")
    check(len(sent) == len(log) == len(records), "log lines = CSV records = readings sent")
    check(not torn_log and not torn_csv,
          f"no torn line ({len(torn_log)} in the log, {len(torn_csv)} in the CSV file)")
    check(agree(log, records) == 0, "every log line shows its CSV record's values")
    same_stamps = sum(1 for line, record in zip(log, records)
                      if line[:10].decode() == record[1] and line[11:19].decode() == record[2])
    check(same_stamps == min(len(log), len(records)), "log and CSV carry the same stamps")

    # Each reading's stamp against the moment it was sent; the stamp has whole seconds.
    worst = 0.0
    behind_box = 0
    for (line, ms), logged in zip(sent, log):
        sent_at = sim_start + ms / 1000.0
        stamp = stamp_seconds(logged)
        # The stamp is the second the reading arrived in: it lies in [stamp, stamp + 1).
        off = 0.0 if stamp <= sent_at < stamp + 1 else min(abs(sent_at - stamp), abs(sent_at - stamp - 1))
        worst = max(worst, off)
        if box_up <= sent_at <= box_answered:
            behind_box += 1
    print(f"  readings sent while the box was up {behind_box}; the farthest stamp lies "
          f"{worst:.3f} s outside its reading's second")
    check(worst <= STAMP_LIMIT_S, f"every stamp within {STAMP_LIMIT_S:.0f} s of its reading's arrival")
    check(behind_box >= 20 * (box_answered - box_up) * 0.95,
          "the readings went on behind the box (20 a second)")

    fetches = [row.split() for row in read("fetches.txt").splitlines()]
    during = [f for f in fetches if len(f) >= 2 and box_up <= float(f[0]) <= box_answered]
    answered = sum(1 for f in during if f[1] == "200")
    print(f"  web fetches {len(fetches)}; while the box was up {len(during)}, answered 200: {answered}")
    check(during and answered == len(during), "the page answered all the while the box was up")
    errors = read("dialwise.err")
    check("No space left on device" in errors, "the box named the full disk")
    check(read("boxes_at_end.txt").strip() == "0", "no box left at the end")
    check(read("exit_code.txt").strip() == "0", "exit code 0")
    if failures:
        print(f"soak-box: {len(failures)} check(s) failed")
        return 1
    print("soak-box: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())

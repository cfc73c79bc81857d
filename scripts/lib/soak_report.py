#!/usr/bin/env python3
"""The soak's verdict, from the files scripts/soak left in its directory: readings the
simulator sent (sent.bin, cut into lines by the program's own rules) against the log
lines and CSV records written, the shape of every line, memory and processor time
from the samples, error boxes, web fetches and the exit code. Prints the figures and
a line per check; exits 1 when a check fails."""
import csv
import glob
import io
import os
import re
import sys

RSS_GROWTH_LIMIT_KB = 2048
# Processor time per reading at the end may exceed the start's by this much before it
# counts as higher: two windows of a few minutes on a shared machine differ by noise.
CPU_NOISE = 0.10
LOG_LINE = re.compile(rb"\d\d-\d\d-\d{4} \d\d:\d\d:\d\d  .{35}\Z", re.S)


def is_reading(line):
    """A line that begins with + or - and holds no control byte (below 32) is a reading;
    one with a control byte is noise."""
    return line[:1] in (b"+", b"-") and not any(byte < 32 for byte in line)


def readings_sent(data):
    """Lines as the program takes them: a line ends at CR, every LF is dropped; a line
    that begins with + or - and holds no control byte is a reading. A line without its
    CR yet is not counted."""
    lines = data.replace(b"\n", b"").split(b"\r")[:-1]
    return sum(1 for line in lines if is_reading(line))


def log_lines(data):
    """The log's lines and the torn ones (not 56 bytes of the fixed format)."""
    if not data:
        return [], []
    parts = data.split(b"\r\n")
    torn = [] if parts[-1] == b"" else [parts[-1]]
    lines = parts[:-1]
    torn += [line for line in lines if not LOG_LINE.match(line)]
    return lines, torn


def csv_records(data):
    """The CSV records after the header, and those torn (not seven fields, or numbered
    out of turn)."""
    text = data.decode("latin-1")
    rows = list(csv.reader(io.StringIO(text, newline="")))
    if not rows or rows[0] != ["Rec", "Date", "Time", "Val1", "Unit1", "Val2", "Unit2"]:
        return [], ["no header"]
    records = rows[1:]
    torn = [r for n, r in enumerate(records, 1) if len(r) != 7 or r[0] != f" {n} "]
    if not text.endswith("\r\n"):
        torn.append("no line end at the end")
    return records, torn


def agree(log, records):
    """How many log lines show other values than their CSV record."""
    differ = 0
    for line, record in zip(log, records):
        values = line[21:].decode("latin-1")
        expected = (record[3][:7].ljust(7) + " " + record[4][:8].ljust(8) + "   " +
                    record[5][:7].ljust(7) + " " + record[6][:8].ljust(8))
        differ += values != expected
    return differ


def cpu_ms_per_reading(samples, first, last, ticks):
    (t0, _, cpu0, n0, _), (t1, _, cpu1, n1, _) = samples[first], samples[last]
    if n1 == n0:
        return None, t0, t1
    return (cpu1 - cpu0) * 1000.0 / ticks / (n1 - n0), t0, t1


def main():
    directory = sys.argv[1]

    def read(name, mode="rb"):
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

    ticks = int(read("clock_ticks.txt", "r").strip() or 100)
    samples = [tuple(int(v) for v in line.split()) for line in read("samples.txt", "r").splitlines()]
    if len(samples) < 4:
        print("soak: too few samples to judge")
        return 1
    running = samples[:-1]  # the last sample is taken after the drain
    sent = readings_sent(read("sent.bin"))
    log_files = glob.glob(os.path.join(directory, "*.log"))
    csv_files = glob.glob(os.path.join(directory, "*.csv"))
    log, torn_log = log_lines(open(log_files[0], "rb").read() if log_files else b"")
    records, torn_csv = csv_records(open(csv_files[0], "rb").read() if csv_files else b"")
    fetches = read("fetches.txt", "r").split()
    boxes = max(s[4] for s in samples)
    error_output = read("dialwise.err", "r")
    simulator_output = read("sim.err", "r")

    duration = running[-1][0]
    print(f"soak: {duration // 60} min {duration % 60} s on {read('processors.txt', 'r').strip()} "
          f"processors; load average at the start {read('load_start.txt', 'r').split()[:3]}, "
          f"at the end {read('load_end.txt', 'r').split()[:3]}")
    print(f"  readings sent {sent}, log lines {len(log)}, CSV records {len(records)}")

    # The first minutes are counted from the first minute on (fonts loaded, the first
    # resizes done); processor time per reading there and in the last minutes.
    start = next((i for i, s in enumerate(running) if s[0] >= 60), 0)
    window = max(60, min(300, (running[-1][0] - running[start][0]) // 4))
    early_end = next((i for i, s in enumerate(running) if s[0] >= running[start][0] + window),
                     len(running) - 1)
    late_start = next((i for i, s in enumerate(running) if s[0] >= running[-1][0] - window), start)
    early, e0, e1 = cpu_ms_per_reading(running, start, early_end, ticks)
    late, l0, l1 = cpu_ms_per_reading(running, late_start, len(running) - 1, ticks)

    # Memory: the window's size changes every 10 s and the surface with it, so single
    # samples differ by megabytes. The largest RSS of the first minutes against that
    # of the last ones.
    rss_early = max(s[1] for s in running[start:early_end + 1])
    rss_late = max(s[1] for s in running[late_start:])
    print(f"  RSS {running[0][1]} kB at {running[0][0]} s, {running[start][1]} kB at "
          f"{running[start][0]} s, {running[-1][1]} kB at {running[-1][0]} s; largest "
          f"{rss_early} kB in {running[start][0]}-{running[early_end][0]} s, {rss_late} kB in "
          f"{running[late_start][0]}-{running[-1][0]} s, {max(s[1] for s in running)} kB in all")
    whole = (running[-1][2] - running[0][2]) * 1000.0 / ticks / max(1, running[-1][3] - running[0][3])
    print(f"  processor time per reading: {early and round(early, 3)} ms ({e0}-{e1} s), "
          f"{late and round(late, 3)} ms ({l0}-{l1} s), {whole:.3f} ms over the whole run")
    ok_fetches = sum(1 for code in fetches if code == "200")
    print(f"  web fetches {len(fetches)}, answered 200: {ok_fetches}")

    check(sent == len(log) == len(records), "log lines = CSV records = readings sent")
    check(not torn_log and not torn_csv,
          f"no torn line ({len(torn_log)} in the log, {len(torn_csv)} in the CSV file)")
    check(agree(log, records) == 0, "every log line shows its CSV record's values")
    check(boxes == 0 and "Unhandled Error" not in error_output, "no error box")
    check(rss_late - rss_early <= RSS_GROWTH_LIMIT_KB,
          f"RSS grew {rss_late - rss_early} kB from the first minutes to the last "
          f"(at most {RSS_GROWTH_LIMIT_KB})")
    check(early is not None and late is not None and late <= early * (1 + CPU_NOISE),
          f"processor time per reading at the end no higher than at the start "
          f"(ratio {late / early if early and late else float('nan'):.3f}, noise allowed {CPU_NOISE})")
    check(len(fetches) > 0 and ok_fetches == len(fetches), "every fetch of the page answered 200")
    check("nobody reads" not in simulator_output, "the simulator never dropped its output")
    check(read("exit_code.txt", "r").strip() == "0", "Esc ended the program with exit code 0")
    print("soak: " + ("all checks passed" if not failures else f"{len(failures)} check(s) failed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

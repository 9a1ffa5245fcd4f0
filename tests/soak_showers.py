#!/usr/bin/env python3
"""Soak of qzc showers: many generated rows through the tool, nothing lost, memory flat.

    soak_showers.py --make-showers build/default/tools/make_showers \\
                    --qzc build/default/tools/qzc/qzc [--rows 100000000]

`make_showers --mixed ROWS` (good and bad rows interleaved, CR, CRLF and LF line ends, blank
lines, quoted notes holding line ends, rows of 3 MiB and of 17 MiB, so that rows span the
reader's 1 MiB chunks) is piped into `qzc showers -`. While it runs, the tool's resident memory
(VmRSS of /proc/PID/status) is sampled with the number of lines it has written so far. Checks:
the lines written are those of the good rows and nothing else (header, one per row, the line
feeds inside quoted notes), each bad row is reported, the exit status is 1, and the peak of the
resident memory (VmHWM) after the first million rows stays within 1 MiB of its value there.
The peak, not the resident memory of the moment: that one rises and falls as long rows pass
through the reader, so a sample's value depends on when it is taken, while the peak only grows
and is reached in the first block of rows (a 3 MiB and a 17 MiB row among them): it grows
later only if memory is kept that should have been given back.
"""
import argparse
import fcntl
import subprocess
import sys
import threading
import time


def vm(pid, key):
    """A field of /proc/PID/status in KiB, or None once the process is gone."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def widen(pipe):
    """Pipes of 1 MiB where the system allows: the tool reads and writes in pieces of 1 MiB."""
    try:
        fcntl.fcntl(pipe.fileno(), fcntl.F_SETPIPE_SZ, 1 << 20)
    except (OSError, AttributeError):
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--make-showers", required=True)
    parser.add_argument("--qzc", required=True)
    parser.add_argument("--rows", type=float, default=1e8)
    parser.add_argument("--seed", type=int, default=11)
    parser.add_argument("--settle-rows", type=float, default=1e6, help="rows after which memory must be flat")
    parser.add_argument("--flat-kib", type=int, default=1024, help="how far the peak may grow after settling, KiB")
    parser.add_argument("--interval", type=float, default=0.2, help="seconds between samples")
    args = parser.parse_args()
    rows = int(args.rows)

    start = time.monotonic()
    gen = subprocess.Popen([args.make_showers, "--mixed", str(rows), str(args.seed)],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    widen(gen.stdout)
    tool = subprocess.Popen([args.qzc, "showers", "--max-errors", str(2**64 - 1), "-"], stdin=gen.stdout,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    gen.stdout.close()
    widen(tool.stdout)

    written = [0]  # line feeds of the output so far
    reports = {"lines": 0, "last": b""}

    def count_output():
        while True:
            block = tool.stdout.read1(1 << 20)
            if not block:
                return
            written[0] += block.count(b"\n")

    def read_errors():
        for line in tool.stderr:
            if b": warning: " in line:  # the run's one-line warnings (IERS table, leap list)
                continue
            reports["lines"] += 1
            reports["last"] = line

    threads = [threading.Thread(target=count_output), threading.Thread(target=read_errors)]
    for t in threads:
        t.start()
    samples = []  # (lines written, VmRSS KiB, VmHWM KiB)
    peak = 0
    while tool.poll() is None:
        lines = written[0]  # before the reading: the peak read holds at least these lines' memory
        rss, hwm = vm(tool.pid, "VmRSS"), vm(tool.pid, "VmHWM")
        if rss is not None and hwm is not None:
            samples.append((lines, rss, hwm))
            peak = max(peak, hwm)
        time.sleep(args.interval)
    for t in threads:
        t.join()
    gen_err = gen.stderr.read().decode()
    gen_status = gen.wait()
    seconds = time.monotonic() - start

    counts = dict(item.split("=") for item in gen_err.split(":", 1)[1].split()) if gen_err.startswith("make_showers:") else {}
    good, bad, lf = (int(counts.get(k, -1)) for k in ("good", "bad", "output_lf"))
    settled = [rss for lines, rss, _ in samples if lines >= args.settle_rows]
    peaks = [hwm for lines, _, hwm in samples if lines >= args.settle_rows]
    problems = []
    if gen_status != 0 or not counts:
        problems.append(f"make_showers failed ({gen_status}): {gen_err.strip()}")
    if tool.returncode != 1:
        problems.append(f"qzc showers exited with {tool.returncode}, not 1")
    if written[0] != lf:
        problems.append(f"the output has {written[0]} line feeds, the good rows {lf}")
    if reports["lines"] != bad + 1 or reports["last"].decode().strip() != f"qzc showers: {bad} of {good + bad} rows were bad and not written; {good} written":
        problems.append(f"{reports['lines']} lines of reports for {bad} bad rows, the last {reports['last']!r}")
    if len(settled) < 2:
        problems.append(f"only {len(settled)} memory samples after {args.settle_rows:.0f} rows")
    elif peaks[-1] - peaks[0] > args.flat_kib:
        problems.append(f"the peak of resident memory grew after {args.settle_rows:.0f} rows, from {peaks[0]} KiB "
                        f"to {peaks[-1]} KiB")

    print(f"soak: {good + bad} rows ({good} good, {bad} bad) in {seconds:.1f} s, {(good + bad) / seconds:,.0f} rows/s")
    if settled:
        print(f"soak: after {args.settle_rows:.0f} rows: VmHWM first {peaks[0]} KiB, last {peaks[-1]} KiB; VmRSS "
              f"min {min(settled)} KiB, max {max(settled)} KiB over {len(settled)} samples; VmHWM {peak} KiB")
    for p in problems:
        print("soak: FAILED:", p)
    print(f"{1 if not problems else 0} passed, {1 if problems else 0} failed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

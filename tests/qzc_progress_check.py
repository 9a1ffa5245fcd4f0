#!/usr/bin/env python3
"""The progress and summary lines of qzc's long runs, on a pseudo-terminal.

qzc showers, qzc local FILE and qzc exposure draw a progress line (rows, share, rate, time
left) on standard error when it is a terminal, and end with one summary line; with --quiet,
or when standard error is a file, they write neither, and the output is the same in every
case. QZC_PROGRESS_DELAY=0 makes the first update draw, so no verdict here depends on how
fast the machine is. Run by CTest as qzc_progress:

    qzc_progress_check.py --qzc build/default/tools/qzc/qzc
"""
import argparse
import os
import pty
import re
import subprocess
import sys
import tempfile
import threading

# "\rqzc CMD: 2048 rows, 68%, 123456 rows/s, 0 s left" (the share and the time left where the
# total is known), then "\033[K".
PROGRESS = r"\rqzc {cmd}: \d+ rows, \d+%, \d+ rows/s, (\d+ s|\d+ min \d+ s|\d+ h \d+ min) left\x1b\[K"
SUMMARY = r"qzc {cmd}: {rows_in} rows in, {rows_out} out, {bad} bad, \d+\.\d s, \d+ rows/s"


def run(qzc, args, terminal, env, feed=None):
    """(status, stdout bytes, stderr text) of qzc with stderr on a pseudo-terminal or a file;
    `feed`, when given, is written to its standard input through a pipe."""
    stdin = subprocess.DEVNULL if feed is None else subprocess.PIPE
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err_file:
        if terminal:
            master, slave = pty.openpty()
            proc = subprocess.Popen([qzc] + args, stdin=stdin, stdout=out, stderr=slave, env=env)
            os.close(slave)
            feeder = None
            if feed is not None:
                def write():
                    proc.stdin.write(feed)
                    proc.stdin.close()
                feeder = threading.Thread(target=write)
                feeder.start()
            chunks = []
            while True:
                try:
                    chunk = os.read(master, 65536)
                except OSError:  # EIO: every writer of the terminal has gone
                    break
                if not chunk:
                    break
                chunks.append(chunk)
            os.close(master)
            if feeder is not None:
                feeder.join()
            status = proc.wait(timeout=120)
            # The terminal's line discipline writes "\n" as "\r\n".
            err = b"".join(chunks).replace(b"\r\n", b"\n").decode()
        else:
            status = subprocess.run([qzc] + args, input=feed, stdout=out, stderr=err_file,
                                    env=env, timeout=120).returncode
            err_file.seek(0)
            err = err_file.read().decode()
        out.seek(0)
        return status, out.read(), err


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qzc", required=True)
    qzc = parser.parse_args().qzc
    env = dict(os.environ, QZC_PROGRESS_DELAY="0", QZC_NUM_THREADS="2")
    failures = []
    passed = [0]

    def check(condition, what, text):
        if condition:
            passed[0] += 1
        else:
            failures.append(f"{what}:\n{text!r}")

    with tempfile.TemporaryDirectory() as work:
        # 3000 showers, one of them bad (u^2 + v^2 above 1): several blocks of rows.
        rows = 3000
        showers = os.path.join(work, "showers.csv")
        with open(showers, "w") as f:
            f.write("gps,u,v\n")
            for k in range(rows):
                u = 0.9 if k == 1500 else 0.1 + 0.0001 * (k % 100)
                f.write(f"{1000000000 + k},{u},0.6\n")
        directions = os.path.join(work, "directions.csv")
        with open(directions, "w") as f:
            f.write("gps,ra_deg,dec_deg\n")
            for k in range(rows):
                f.write(f"{1000000000 + k},{k % 360},{(k % 181) - 90}\n")

        # (command, arguments, rows in, rows out, bad rows, exit status)
        cases = [
            ("showers", ["showers", showers], rows, rows - 1, 1, 1),
            ("local", ["local", directions], rows, rows, 0, 0),
            # 12 * 128^2 pixels in three blocks; no uptime, so no rows in.
            ("exposure", ["exposure", "--zenith-max", "60", "--nside", "128", "--frame",
                          "of-date"], 0, 196608, 0, 0),
        ]
        for cmd, args, rows_in, rows_out, bad, want in cases:
            status, out, err = run(qzc, args, True, env)
            check(status == want, f"{cmd} on a terminal: status {status}", err)
            check(re.search(PROGRESS.format(cmd=cmd), err), f"{cmd}: no progress line", err)
            summary = SUMMARY.format(cmd=cmd, rows_in=rows_in, rows_out=rows_out, bad=bad)
            # The summary is the last line, after the line of the bad rows' count.
            check(re.search(r"(^|\n|\x1b\[K)" + summary + r"\n$", err), f"{cmd}: no summary last",
                  err)
            if bad:
                check(re.search(rf"\nqzc {cmd}: {bad} of {rows_in} rows were bad and not written; "
                                rf"{rows_out} written\n" + summary, err),
                      f"{cmd}: the count of bad rows is not before the summary", err)
            # A message after a progress line clears it first ("\r\033[K").
            for line in err.split("\n"):
                if "\r" in line:
                    check(line.rsplit("\r", 1)[1].startswith("\x1b[K"),
                          f"{cmd}: a message drawn over the progress line", line)

            quiet_status, quiet_out, quiet_err = run(qzc, args + ["--quiet"], True, env)
            file_status, file_out, file_err = run(qzc, args, False, env)
            for name, got_status, got_out, got_err in (("--quiet", quiet_status, quiet_out,
                                                        quiet_err),
                                                       ("stderr a file", file_status, file_out,
                                                        file_err)):
                check(got_status == want, f"{cmd} {name}: status {got_status}", got_err)
                check(got_out == out, f"{cmd} {name}: another output", got_out[:200])
                check("\r" not in got_err and "rows/s" not in got_err,
                      f"{cmd} {name}: progress or summary written", got_err)
            # Without the terminal's lines, the messages are those of a file.
            check(quiet_err == file_err, f"{cmd}: --quiet changes the messages", quiet_err)
            if bad:
                check(file_err.endswith(f"qzc {cmd}: {bad} of {rows_in} rows were bad and not "
                                        f"written; {rows_out} written\n"),
                      f"{cmd}: the closing count is not the last line in a file", file_err)
            else:
                check(file_err == "", f"{cmd}: messages in a file", file_err)

        # From a pipe the size is unknown: rows and rate, no share and no time left.
        with open(showers, "rb") as f:
            _, _, err = run(qzc, ["showers", "-"], True, env, feed=f.read())
        check(re.search(r"\rqzc showers: \d+ rows, \d+ rows/s\x1b\[K", err) and "left" not in err,
              "showers from standard input: rows and rate only", err)

    for failure in failures:
        print("FAIL", failure)
    print(f"{passed[0]} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""qzc's CSV reader against Python's csv module.

Runs the seeds of the fuzz target fuzz_csv_reader and random inputs through the reader (the
program csv_rows prints the rows it yields) and through csv.reader, and compares them row by
row: fields, line numbers, bad-row verdicts. Run by CTest as csv_reader_python:

    csv_python_check.py --driver build/default/tests/csv_rows --corpus fuzz/corpus/fuzz_csv_reader
"""
import argparse
import csv
import io
import json
import os
import random
import subprocess
import sys
import tempfile

BOM = b"\xef\xbb\xbf"
BLANKS = " \t"

# Where qzc's reader and Python's csv module (csv.reader(..., strict=False) over the text read
# with newline="") disagree by design; every other difference is a fault:
#   1. A UTF-8 byte-order mark at the start of the input is dropped by the reader; Python is
#      given the bytes after it.
#   2. Python yields [] for an empty line and [blanks] for a line of blanks only; the reader
#      skips both (a quoted field of blanks is a row for both).
#   3. Where Python's strict mode refuses a record (text after a closing quote; a quoted field
#      still open at the end of the input), the reader reports a bad row with the line the record
#      starts on, and Python's lenient mode yields fields.
#   4. Blanks between a closing quote and its comma or line end: Python keeps them at the end of
#      the field, the reader drops them.
# Python has no limit on a row's length; the inputs here are far below the reader's 16 MiB.


def python_records(data):
    """(first line, last line, fields) of each record Python reads; bytes read as Latin-1."""
    if data.startswith(BOM):
        data = data[len(BOM):]  # rule 1
    reader = csv.reader(io.StringIO(data.decode("latin-1"), newline=""), strict=False)
    records, first = [], 1
    for fields in reader:
        records.append((first, reader.line_num, fields))
        first = reader.line_num + 1
    return records


def strict_refuses(text):
    try:
        list(csv.reader(io.StringIO(text, newline=""), strict=True))
    except csv.Error:
        return True
    return False


def compare(name, data, rows):
    """A list of the differences between the reader's rows and Python's records of `data`."""
    problems = []
    by_line = {row["line"]: row for row in rows}
    if len(by_line) != len(rows):
        problems.append("two rows start on one line")
    seen = set()
    for first, last, fields in python_records(data):
        row = by_line.get(first)
        where = f"{name}: line {first}"
        if row is None:
            if fields and not (len(fields) == 1 and fields[0].strip(BLANKS) == ""):  # rule 2
                problems.append(f"{where}: Python reads {fields!r}, the reader nothing")
            continue
        seen.add(first)
        if row["last"] != last:
            problems.append(f"{where}: the row ends on line {row['last']}, Python's on {last}")
        if "bad" in row:  # rule 3
            if not strict_refuses(row["text"]):
                problems.append(f"{where}: the reader says '{row['bad']}', Python's strict mode reads it")
            continue
        got = row["fields"]
        if len(got) != len(fields):
            problems.append(f"{where}: {len(got)} fields, Python {len(fields)}: {got!r} {fields!r}")
            continue
        for (value, quoted), theirs in zip(got, fields):
            rest = theirs[len(value):] if theirs.startswith(value) else None
            same = theirs == value or (quoted and rest is not None and rest.strip(BLANKS) == "")  # rule 4
            if not same:
                problems.append(f"{where}: field {value!r} (quoted: {quoted}), Python {theirs!r}")
    for line in sorted(set(by_line) - seen):
        problems.append(f"{name}: line {line}: the reader yields a row where Python starts none")
    return problems


def run_driver(driver, files, *options):
    """{file: [rows]} from one run of csv_rows."""
    out = subprocess.run([driver, *options, *files], check=True, capture_output=True).stdout
    result, current = {}, None
    for line in out.decode("ascii").splitlines():
        item = json.loads(line)
        if "file" in item:
            current = result.setdefault(item["file"], [])
        else:
            current.append(item)
    return result


def random_inputs(count, seed):
    rng = random.Random(seed)
    alphabet = ["a", "b", "1", ",", ",", '"', '"', "\r", "\n", "\n", " ", "\t", "\x00", "\xff"]
    for _ in range(count):
        text = "".join(rng.choice(alphabet) for _ in range(rng.randrange(60)))
        data = text.encode("latin-1")
        yield (BOM + data) if rng.randrange(8) == 0 else data


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--driver", required=True, help="the csv_rows program")
    parser.add_argument("--corpus", required=True, help="the seeds of fuzz_csv_reader (4 control bytes first)")
    parser.add_argument("--random", type=int, default=2000, help="random inputs besides the seeds")
    args = parser.parse_args()

    problems = []
    seeds = sorted(os.path.join(args.corpus, f) for f in os.listdir(args.corpus))
    rows = run_driver(args.driver, seeds, "--skip", "4")
    for path in seeds:
        with open(path, "rb") as f:
            problems += compare(os.path.basename(path), f.read()[4:], rows[path])

    with tempfile.TemporaryDirectory() as scratch:
        files = []
        for k, data in enumerate(random_inputs(args.random, 20261220)):
            files.append(os.path.join(scratch, f"random-{k}"))
            with open(files[-1], "wb") as f:
                f.write(data)
        whole = run_driver(args.driver, files)
        bytewise = run_driver(args.driver, files, "--chunk", "1")
        for path in files:
            with open(path, "rb") as f:
                data = f.read()
            name = f"{os.path.basename(path)} {data!r}"
            problems += compare(name, data, whole[path])
            if bytewise[path] != whole[path]:
                problems.append(f"{name}: other rows when fed a byte at a time")

    for p in problems[:40]:
        print(p)
    print(f"csv_python_check: {len(seeds)} seeds and {args.random} random inputs, "
          f"{len(problems)} differences from Python's csv module")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Reads what ctest printed and prints the twenty slowest entries (each with the time of all
its runs), the entries that failed and then passed on their retry (--repeat until-pass), and
last "N passed, N failed" from ctest's summary line.

  scripts/ctest_summary.py CTEST_OUTPUT_FILE
"""
import re
import sys

SLOWEST = 20

# A name may hold spaces: a parameterised entry's ends in "  # GetParam() = <value>". Its
# dots start at the last " ." before the result.
RESULT = re.compile(r"^\s*(?:\d+/\d+ )?Test +#\d+: (.+) \.+\s*(\*\*\*)?(\S.*?)\s+([\d.]+) sec$")
SUMMARY = re.compile(r"^\d+% tests passed, (\d+) tests? failed out of (\d+)$")


def main(argv):
    if len(argv) == 1 and argv[0] in ("-h", "--help"):
        sys.stdout.write(__doc__)
        return 0
    if len(argv) != 1 or argv[0].startswith("-"):
        what = f"unknown argument {argv[0]}" if argv and argv[0].startswith("-") else "one ctest output file"
        sys.stderr.write(f"ctest_summary: {what}\n{__doc__}")
        return 2

    failed_once, passed, summary = set(), set(), None
    seconds, runs = {}, {}
    try:
        f = open(argv[0], encoding="utf-8", errors="replace")
    except OSError as e:
        sys.stderr.write(f"ctest_summary: cannot read {argv[0]}: {e.strerror}\n")
        return 1
    with f:
        for line in f:
            line = line.rstrip("\n")
            m = RESULT.match(line)
            if m:
                name = m.group(1)
                (passed if m.group(3) == "Passed" else failed_once).add(name)
                seconds[name] = seconds.get(name, 0.0) + float(m.group(4))
                runs[name] = runs.get(name, 0) + 1
            m = SUMMARY.match(line)
            if m:
                summary = (int(m.group(2)) - int(m.group(1)), int(m.group(1)))

    slowest = sorted(seconds, key=lambda n: (-seconds[n], n))[:SLOWEST]
    print(f"the {len(slowest)} slowest entries:")
    for name in slowest:
        print(f"  {seconds[name]:7.1f} s  {name}" + (f"  ({runs[name]} runs)" if runs[name] > 1 else ""))
    retried = sorted(failed_once & passed)
    print(f"passed only on their retry: {len(retried) or 'none'}")
    for name in retried:
        print(f"  {name}")
    if summary is None:
        print("ctest printed no summary")
        return 1
    print(f"{summary[0]} passed, {summary[1]} failed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

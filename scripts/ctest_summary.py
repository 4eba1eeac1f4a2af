#!/usr/bin/env python3
"""Reads what ctest printed and names the tests that failed and then passed on their retry
(--repeat until-pass), then prints "N passed, N failed" from ctest's summary line."""
import re
import sys

# A name may hold spaces: a parameterised entry's ends in "  # GetParam() = <value>". Its
# dots start at the last " ." before the result.
RESULT = re.compile(r"^\s*(?:\d+/\d+ )?Test +#\d+: (.+) \.+\s*(\*\*\*)?(\S.*?)\s+[\d.]+ sec$")
SUMMARY = re.compile(r"^\d+% tests passed, (\d+) tests? failed out of (\d+)$")

failed_once, passed, summary = set(), set(), None
with open(sys.argv[1], encoding="utf-8", errors="replace") as f:
    for line in f:
        line = line.rstrip("\n")
        m = RESULT.match(line)
        if m:
            (passed if m.group(3) == "Passed" else failed_once).add(m.group(1))
        m = SUMMARY.match(line)
        if m:
            summary = (int(m.group(2)) - int(m.group(1)), int(m.group(1)))

retried = sorted(failed_once & passed)
print(f"passed only on their retry: {len(retried) or 'none'}")
for name in retried:
    print(f"  {name}")
if summary is None:
    print("ctest printed no summary")
    sys.exit(1)
print(f"{summary[0]} passed, {summary[1]} failed")

#!/usr/bin/env python3
"""Lists the tests of one GoogleTest program and writes the CTest entries for them.

Run by CTest before the tests (after each build of the program):
  velm_test_groups.py PROGRAM FILTER TIMEOUT SOURCES_FILE CTEST_FILE [SCALE]

SCALE multiplies every time limit (a tree whose programs run slower than the one the limits
are set for); 1 when not given.

Most of a sanitised test's time is the process around it (loading, the sanitizers' start, the
leak check at exit), so the tests of one suite share a process: one entry "Suite.*" per suite,
whose output names any test that fails. A test keeps an entry and a process of its own when
it starts or forks processes, runs tests in child processes, sets resource limits, signal
handlers or the umask, changes user, or measures the process's own memory: when its body
does so, that test; when code outside the test bodies of its file does so (a fixture, a
helper), every test of that file. The file also sets VELM_DISCOVERED_TESTS to the names of
its entries.
"""
import re
import subprocess
import sys

ISOLATING = re.compile(
    r"\bfork\s*\(|setrlimit|prlimit|RLIMIT_|posix_spawn|ChildProcess|ReportingChild|QProcess"
    r"|_DEATH\s*\(|_EXIT\s*\(|\w+Child\s*[,.)]|\"\w*Child|\bexec[vl]p?e?\s*\(|\bsignal\s*\("
    r"|sigaction|umask|ResidentMemory|mallinfo|setuid|seteuid")
TEST_MACRO = re.compile(r"\b(?:TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\s*\(\s*(\w+)\s*,\s*(\w+)\s*\)")


def body_end(text, start):
    """Index after the brace block that opens at or after start, or -1."""
    depth = 0
    i = text.find("{", start)
    if i < 0:
        return -1
    while i < len(text):
        c = text[i]
        if c == '"' or c == "'":
            # Skip a literal (raw strings are rare in bodies and counted as braces: the
            # fallback then isolates the whole file).
            j = i + 1
            while j < len(text) and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j
        elif c == "/" and text.startswith("//", i):
            i = text.find("\n", i)
            if i < 0:
                return -1
        elif c == "/" and text.startswith("/*", i):
            i = text.find("*/", i)
            if i < 0:
                return -1
            i += 1
        elif c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return -1


def isolated_in(path):
    """(suites wholly isolated, {(suite, test)} isolated one by one) of one source file."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = re.sub(r"(?m)^\s*#\s*include.*$", "", f.read())
    if not ISOLATING.search(text):
        return set(), set()
    tests = []
    outside = []
    position = 0
    for m in TEST_MACRO.finditer(text):
        if m.start() < position:
            continue
        end = body_end(text, m.end())
        if end < 0:
            return {s for s, _ in TEST_MACRO.findall(text)}, set()
        outside.append(text[position:m.start()])
        tests.append((m.group(1), m.group(2), text[m.end():end]))
        position = end
    outside.append(text[position:])
    if ISOLATING.search("".join(outside)):
        return {suite for suite, _, _ in tests}, set()
    return set(), {(suite, test) for suite, test, body in tests if ISOLATING.search(body)}


def main():
    program, test_filter, timeout, sources_file, ctest_file = sys.argv[1:6]
    scale = int(sys.argv[6]) if len(sys.argv) > 6 else 1
    timeout = int(timeout) * scale
    isolated_suites, isolated_tests = set(), set()
    with open(sources_file, encoding="utf-8") as f:
        for source in filter(None, (line.strip() for line in f)):
            if source.endswith(".cpp"):
                suites, tests = isolated_in(source)
                isolated_suites |= suites
                isolated_tests |= tests

    listing = subprocess.run([program, "--gtest_list_tests", "--gtest_filter=" + test_filter],
                             capture_output=True, text=True, timeout=120)
    if listing.returncode != 0:
        sys.exit(f"listing the tests of {program} failed ({listing.returncode}):\n"
                 f"{listing.stdout}{listing.stderr}")
    suites = []
    for line in listing.stdout.splitlines():
        m = re.match(r"^([\w/]+)\.", line)
        if m:
            suites.append((m.group(1), []))
            continue
        m = re.match(r"^  ([\w/]+)", line)
        if m and suites:
            suites[-1][1].append(m.group(1))

    lines = []
    names = []

    def add(name, gtest_filter, limit, skip):
        lines.append(f"add_test([==[{name}]==] [==[{program}]==] [==[--gtest_filter={gtest_filter}]==])")
        properties = f"TIMEOUT {limit}"
        if skip:
            properties += r" SKIP_REGULAR_EXPRESSION [==[\[  SKIPPED \]]==]"
        lines.append(f"set_tests_properties([==[{name}]==] PROPERTIES {properties})")
        names.append(name)

    for suite, tests in suites:
        # "Prefix/Suite" (values) and "Suite/0" (types) are Suite's; "Test/0" is Test's.
        base = re.sub(r"/\d+$", "", re.sub(r"^\w+/", "", suite))
        tests = [t for t in tests if not t.startswith("DISABLED_")]
        if suite.startswith("DISABLED_") or not tests:
            continue
        alone = [t for t in tests
                 if base in isolated_suites or (base, re.sub(r"/\d+$", "", t)) in isolated_tests]
        shared = [t for t in tests if t not in alone]
        if len(shared) == 1:
            alone, shared = tests, []
        for test in alone:
            add(f"{suite}.{test}", f"{suite}.{test}", timeout, True)
        if shared:
            # No skip expression: it would hide a failure beside a skipped test. The time
            # limit grows by a minute for each test after the first.
            excluded = ":".join(f"{suite}.{t}" for t in alone)
            add(f"{suite}.*", f"{suite}.*" + (f"-{excluded}" if excluded else ""),
                timeout + 60 * scale * (len(shared) - 1), False)

    quoted = " ".join(f"[==[{n}]==]" for n in names)
    lines.append(f"set(VELM_DISCOVERED_TESTS {quoted})")
    with open(ctest_file, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The scripts on a machine that still lacks packages, their arguments, scripts/run's settings
file and its start after a run that was killed, and the summary of what CTest printed.

Each script runs from a copy of scripts/ and .ci/ in a temporary root, with stand-ins on
PATH: dpkg-query (every package missing, every one installed, or all but two: one removed with
its settings kept, one the package database does not know), apt-get (succeeds), id
(root, so that the package step runs) and cmake (configures; the build ends the script
with a status of its own, or succeeds), each recording its call, and whether every folder
that TMPDIR, HOME and the XDG variables point at exists, in a log; and python3, the
interpreter that runs these tests.
"""
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD_STOP = 97  # the stand-in build's status when it ends the script
SERVICE = "https://new.example.com/api"  # the URL scripts/run --service is given

# Appends "name args" and the folder variables that point nowhere to $STUB_LOG.
STUB = r'''#!/bin/bash
{
  printf '%s' "${0##*/}"
  printf ' %s' "$@"
  printf '\n'
  for var in TMPDIR HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR; do
    if [ -n "${!var:-}" ] && [ ! -d "${!var}" ]; then printf 'missing %s=%s\n' "$var" "${!var}"; fi
  done
  printf 'env HOME=%s TMPDIR=%s\n' "${HOME:-}" "${TMPDIR:-}"
} >>"$STUB_LOG"
'''
STUBS = {
    # Prints each package's line in the -f format asked for (${Package} and ${Status}).
    "dpkg-query": STUB + r'''format='${Status}' status=0
for arg in "$@"; do
  case "$arg" in
    -f=*) format=${arg#-f=} ;;
    -*) ;;
    *)
      state="install ok installed"
      case "$STUB_PACKAGES:$arg" in
        missing:* | partly:libvips-dev) state="" ;;
        partly:mold) state="deinstall ok config-files" ;;
      esac
      if [ -z "$state" ]; then
        echo "dpkg-query: no packages found matching $arg" >&2
        status=1
      else
        line=${format//'${Package}'/$arg}
        printf '%b' "${line//'${Status}'/$state}"
      fi
      ;;
  esac
done
exit "$status"
''',
    "apt-get": STUB + "exit 0\n",
    "id": STUB + 'if [ "${1:-}" = -u ]; then echo 0; else /usr/bin/id "$@"; fi\n',
    "cmake": STUB + 'if [ "${1:-}" = --build ]; then exit "$STUB_BUILD_STATUS"; fi\nexit 0\n',
    # The test's display, ":99", answers; any other does not (not logged: no package or build step).
    "xdpyinfo": '#!/bin/bash\n[ "${DISPLAY:-}" = :99 ]\n',
}


def queried_packages(calls):
    """The packages dpkg-query was asked about, in the stand-ins' log."""
    return [word for line in calls if line.startswith("dpkg-query ")
            for word in line.split()[1:] if re.fullmatch(r"[a-z0-9][a-z0-9+.-]+", word)]


def make_executable(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


class ScriptRoot(unittest.TestCase):
    """A temporary copy of the scripts with the stand-ins and a home of its own."""

    def setUp(self):
        self.temp = tempfile.mkdtemp(prefix="velm-scripts-")
        self.addCleanup(shutil.rmtree, self.temp, True)
        self.root = os.path.join(self.temp, "root")
        shutil.copytree(os.path.join(SOURCE, "scripts"), os.path.join(self.root, "scripts"),
                        ignore=shutil.ignore_patterns("Tests"))
        shutil.copytree(os.path.join(SOURCE, ".ci"), os.path.join(self.root, ".ci"))
        self.stubs = os.path.join(self.temp, "stubs")
        for name, text in STUBS.items():
            make_executable(os.path.join(self.stubs, name), text)
        # The scripts' python3 is the interpreter that runs these tests (Debian's, as CMake
        # finds it), not an environment manager's shim found first on PATH: such a shim costs
        # seconds a start on a loaded machine, and the scripts start python3 a dozen times.
        os.symlink(sys.executable, os.path.join(self.stubs, "python3"))
        self.log = os.path.join(self.temp, "calls.log")
        self.home = os.path.join(self.temp, "home")
        self.tmp = os.path.join(self.temp, "tmp")
        os.makedirs(self.home)
        os.makedirs(self.tmp)

    def environment(self, packages="missing", build_status=BUILD_STOP, display=":99"):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "VELM_", "CCACHE_")) and k not in ("DISPLAY", "WAYLAND_DISPLAY",
                                                                                "QT_QPA_PLATFORM")}
        env.update(PATH=self.stubs + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"), HOME=self.home,
                   TMPDIR=self.tmp, STUB_LOG=self.log, STUB_PACKAGES=packages, STUB_BUILD_STATUS=str(build_status),
                   VELM_JOBS="1")
        if display:
            env["DISPLAY"] = display  # never connected to: the program is a stand-in where one runs
        return env

    def run_script(self, script, args=(), packages="missing", build_status=BUILD_STOP, display=":99"):
        result = subprocess.run([os.path.join(self.root, script), *args], cwd=self.temp,
                                env=self.environment(packages, build_status, display),
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        return result.returncode, result.stdout.decode(errors="replace"), result.stderr.decode(errors="replace")

    def calls(self):
        try:
            with open(self.log) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []


class PackageStep(ScriptRoot):
    # script, arguments, its status once the stand-in build has ended it, the build target
    # it asks for (None: any)
    CASES = [
        ("scripts/run", [], BUILD_STOP, "VelmAppManager"),
        ("scripts/screenshots", [], BUILD_STOP, "VelmAppManagerDriver"),
        ("scripts/test", [], BUILD_STOP, None),
        ("scripts/fuzz", ["3"], BUILD_STOP, "PropertyListFuzzer"),
        # The fuzz build fails first, and .ci/run says so.
        (".ci/run", [], 1, "PropertyListFuzzer"),
    ]

    def test_missing_packages_are_installed_and_the_build_follows(self):
        for script, args, status, target in self.CASES:
            with self.subTest(script=script):
                if os.path.exists(self.log):
                    os.unlink(self.log)
                code, out, err = self.run_script(script, args)
                calls = self.calls()
                where = f"{script}: status {code}\nstdout:\n{out}\nstderr:\n{err}\ncalls:\n" + "\n".join(calls)
                self.assertEqual(code, status, where)
                self.assertEqual([line for line in calls if line.startswith("missing ")], [], where)
                queried = queried_packages(calls)
                self.assertIn("cmake", queried, where)
                commands = [line for line in calls if not line.startswith(("missing ", "env ", "dpkg-query "))]
                updates = [i for i, line in enumerate(commands) if line.startswith("apt-get ") and " update" in line]
                installs = [i for i, line in enumerate(commands) if line.startswith("apt-get ") and " install " in line]
                builds = [i for i, line in enumerate(commands) if line.startswith("cmake --build ")]
                self.assertTrue(updates and installs and builds, where)
                self.assertLess(updates[0], installs[0], where)
                self.assertLess(installs[0], builds[0], where)
                installed = commands[installs[0]].split()
                self.assertEqual(sorted(p for p in queried if p in installed), sorted(set(queried)), where)
                if target:
                    self.assertIn(target, commands[builds[0]].split(), where)
                if script == ".ci/run":
                    self.assertIn("fuzz: the fuzz build failed", out, where)
                # The package step and the build run in the caller's environment: the
                # compiler cache under HOME stays outside the demo root.
                for line in calls:
                    if line.startswith("env "):
                        self.assertIn(f"HOME={self.home} ", line, where)
                        self.assertTrue(line.endswith(f"TMPDIR={self.tmp}"), where)


class Arguments(ScriptRoot):
    """Each script prints its usage for --help and refuses what it does not take with it
    (status 2), before it queries, builds, makes or removes anything."""

    # script, the usage line it prints
    SCRIPTS = [
        ("scripts/run", "scripts/run [--fresh]"),
        ("scripts/test", "scripts/test"),
        ("scripts/fuzz", "scripts/fuzz [seconds"),
        ("scripts/bootstrap", "scripts/bootstrap [--bench]"),
        ("scripts/screenshots", "scripts/screenshots [output folder]"),
        ("scripts/bench", "scripts/bench [--benchmark_filter=REGEX ...]"),
        ("scripts/translations", "scripts/translations --into DIR"),
        ("scripts/ctest_summary.py", "scripts/ctest_summary.py CTEST_OUTPUT_FILE"),
        (".ci/run", ".ci/run          (no arguments"),
    ]
    # arguments, status, what stderr says besides the usage (None: stdout has the usage)
    ARGUMENTS = [
        (["--help"], 0, None),
        (["-h"], 0, None),
        (["--bogus"], 2, "unknown argument --bogus"),
        (["--version"], 2, "unknown argument --version"),
    ]
    # Refusals of one script only.
    ONE_SCRIPT = [
        ("scripts/run", ["--frsh"], "unknown argument --frsh"),
        ("scripts/run", ["--fresh", "-minimize"], "unknown argument -minimize"),
        ("scripts/fuzz", ["--help", "PropertyList"], None),
        ("scripts/fuzz", ["ten"], "unknown argument ten"),
        ("scripts/fuzz", ["3", "--bogus"], "unknown argument --bogus"),
        ("scripts/fuzz", ["3", "PropertyList", "Bogus"], "unknown argument Bogus"),
        ("scripts/bootstrap", ["--bench", "--bogus"], "unknown argument --bogus"),
        ("scripts/screenshots", ["a", "b"], "one output folder"),
        ("scripts/test", ["extra"], "unknown argument extra"),
        ("scripts/bench", ["--benchmark_filter=Tile", "extra"], "unknown argument extra"),
        ("scripts/translations", ["--into"], "--into needs a folder"),
        ("scripts/translations", ["--into", ""], "--into needs a folder"),
        ("scripts/translations", ["--into", "out", "extra"], "unknown argument extra"),
    ]

    def tree(self):
        """Every path under the temporary folder, stand-ins and their log aside."""
        found = set()
        for folder, dirs, files in os.walk(self.temp):
            if folder.startswith(self.stubs):
                continue
            for name in dirs + files:
                path = os.path.join(folder, name)
                if path != self.log:
                    found.add(os.path.relpath(path, self.temp))
        return found

    def check(self, script, args, status, said, usage, display=":99"):
        before = self.tree()
        if os.path.exists(self.log):
            os.unlink(self.log)
        code, out, err = self.run_script(script, args, packages="installed", build_status=0, display=display)
        where = f"{script} {args}: status {code}\nstdout:\n{out}\nstderr:\n{err}\ncalls:\n" + "\n".join(self.calls())
        self.assertEqual(code, status, where)
        self.assertEqual(self.calls(), [], where)  # no package query, no build
        self.assertEqual(self.tree(), before, where)  # nothing made or removed
        if usage:
            self.assertIn(usage, err if status else out, where)
        if said is None:
            self.assertEqual(err, "", where)
        else:
            self.assertIn(said, err, where)

    def test_help_and_unknown_arguments(self):
        for script, usage in self.SCRIPTS:
            for args, status, said in self.ARGUMENTS:
                with self.subTest(script=script, args=args):
                    self.check(script, args, status, said, usage)
        for script, args, said in self.ONE_SCRIPT:
            with self.subTest(script=script, args=args):
                self.check(script, args, 0 if said is None else 2, said, dict(self.SCRIPTS)[script])

    def test_run_without_a_display_says_so_first(self):
        for display, said in ((None, "run: no display"), (":98", "run: the display :98 does not answer")):
            for args in ([], ["--fresh"], ["--service", SERVICE]):
                with self.subTest(display=display, args=args):
                    self.check("scripts/run", args, 1, said, None, display=display)

    def test_bootstrap_bench_takes_the_peers(self):
        code, out, err = self.run_script("scripts/bootstrap", ["--bench"], packages="installed")
        where = f"status {code}\nstdout:\n{out}\nstderr:\n{err}"
        self.assertEqual(code, 0, where)
        self.assertIn("libvips-dev", queried_packages(self.calls()), where)

    def test_bootstrap_installs_exactly_what_is_not_installed(self):
        # Every package installed but mold (removed, its settings kept) and libvips-dev
        # (unknown to the package database), which --bench asks for.
        code, out, err = self.run_script("scripts/bootstrap", ["--bench"], packages="partly")
        where = f"status {code}\nstdout:\n{out}\nstderr:\n{err}\ncalls:\n" + "\n".join(self.calls())
        self.assertEqual(code, 0, where)
        installs = [line.split() for line in self.calls() if line.startswith("apt-get ") and " install " in line]
        self.assertEqual(len(installs), 1, where)
        self.assertEqual([p for p in installs[0] if p in queried_packages(self.calls())], ["mold", "libvips-dev"],
                         where)


class RunSettings(ScriptRoot):
    """scripts/run --service writes ServiceURL into the demo root's settings file."""

    def setUp(self):
        super().setUp()
        program = os.path.join(self.root, "build", "run", "VelmAppManager", "VelmAppManager.app", "Contents",
                               "MacOS", "VelmAppManager")
        make_executable(program, "#!/bin/bash\nexit 0\n")
        self.settings = os.path.join(self.root, "build", "demo", "config", "velm.com",
                                     "VelmApplicationManager.conf")
        os.makedirs(os.path.dirname(self.settings))

    def write(self, data):
        with open(self.settings, "wb") as f:
            f.write(data)

    def read(self):
        with open(self.settings, "rb") as f:
            return f.read()

    def run_service(self):
        return self.run_script("scripts/run", ["--service", SERVICE], packages="installed", build_status=0)

    def test_any_bytes_are_kept_and_the_replaced_line_is_named(self):
        latin1 = b"[Crash]\nCrashReportUserName=J\xfcrgen M\xfcller\n"
        cases = [
            # name, file before, file after, the replaced line shown (None: nothing said)
            ("latin-1 with another URL",
             b"[General]\nDisplayName=Ren\xe9e\nServiceURL=https://old.example.com/api\nLanguage=German\n" + latin1,
             b"[General]\nDisplayName=Ren\xe9e\nServiceURL=" + SERVICE.encode() + b"\nLanguage=German\n" + latin1,
             "ServiceURL=https://old.example.com/api replaced by ServiceURL=" + SERVICE),
            ("invalid UTF-8 in the old value",
             b"[General]\nServiceURL=https://\xff\xfe.example/api\n",
             b"[General]\nServiceURL=" + SERVICE.encode() + b"\n",
             "ServiceURL=https://\\xff\\xfe.example/api replaced by"),
            ("the same URL already",
             b"[General]\nServiceURL=" + SERVICE.encode() + b"\nName=\x80\n",
             b"[General]\nServiceURL=" + SERVICE.encode() + b"\nName=\x80\n",
             None),
            ("no General section",
             b"[Other]\nKey=\xe4\n",
             b"[Other]\nKey=\xe4\n[General]\nServiceURL=" + SERVICE.encode() + b"\n",
             None),
            ("no file", None, b"[General]\nServiceURL=" + SERVICE.encode() + b"\n", None),
        ]
        for name, before, after, said in cases:
            with self.subTest(case=name):
                if before is None:
                    if os.path.exists(self.settings):
                        os.unlink(self.settings)
                else:
                    self.write(before)
                code, out, err = self.run_service()
                where = f"status {code}\nstdout:\n{out}\nstderr:\n{err}"
                self.assertEqual(code, 0, where)
                self.assertNotIn("Traceback", err, where)
                self.assertEqual(self.read(), after, where)
                replaced = [line for line in out.splitlines() if "replaced by" in line]
                if said is None:
                    self.assertEqual(replaced, [], where)
                else:
                    self.assertEqual(len(replaced), 1, where)
                    self.assertIn(self.settings, replaced[0], where)
                    self.assertIn(said, replaced[0], where)

    def test_what_follows_the_separator_reaches_the_program(self):
        program = os.path.join(self.root, "build", "run", "VelmAppManager", "VelmAppManager.app", "Contents", "MacOS",
                               "VelmAppManager")
        said = os.path.join(self.temp, "program-arguments")
        make_executable(program, f'#!/bin/bash\nprintf "%s\\n" "$@" >"{said}"\n')
        code, out, err = self.run_script("scripts/run", ["--service", SERVICE, "--", "-minimize", "--frsh"],
                                         packages="installed", build_status=0)
        where = f"status {code}\nstdout:\n{out}\nstderr:\n{err}"
        self.assertEqual(code, 0, where)
        with open(said) as f:
            self.assertEqual(f.read().splitlines(), ["-minimize", "--frsh"], where)

    def test_a_file_that_cannot_be_replaced_is_named_and_kept(self):
        before = b"[General]\nServiceURL=https://old.example.com/api\nName=\xfc\n"
        self.write(before)
        # Where the complete copy would go there is a folder: the copy cannot be written.
        os.makedirs(self.settings + ".tmp")
        code, out, err = self.run_service()
        where = f"status {code}\nstdout:\n{out}\nstderr:\n{err}"
        self.assertEqual(code, 1, where)
        self.assertNotIn("Traceback", err, where)
        self.assertIn("cannot write the settings file " + self.settings, err, where)
        self.assertEqual(self.read(), before, where)


# The mock as scripts/run meets it: one per state folder (mock.lock, status 3 when it is
# held), a ready line, then serving until it is ended. It notes its process in <state>/pids.
MOCK = r'''#!/usr/bin/env python3
import fcntl, json, os, sys, time
args = sys.argv[1:]
if "--help" in args:
    sys.exit(0)
state, port = args[args.index("--state") + 1], int(args[args.index("--port") + 1])
os.makedirs(state, exist_ok=True)
fd = os.open(os.path.join(state, "mock.lock"), os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o600)
try:
    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
except OSError:
    sys.stderr.write("another mock serves the state folder\n")
    sys.exit(3)
with open(os.path.join(state, "pids"), "a") as f:
    f.write("%d\n" % os.getpid())
port = port or 40000
print(json.dumps({"ready": True, "port": port, "base_url": "https://127.0.0.1:%d/api" % port,
                  "ca": os.path.join(state, "ca.pem")}), flush=True)
while True:
    time.sleep(60)
'''


def ended(pid):
    """Whether the process is gone (or a zombie that nobody has reaped yet)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def wait_until(condition, seconds=60):
    for _ in range(int(seconds * 20)):
        if condition():
            return True
        time.sleep(0.05)
    return condition()


class RunLeftMock(ScriptRoot):
    """scripts/run after an earlier run was killed (SIGKILL) with its mock left running."""

    def setUp(self):
        super().setUp()
        mock_folder = os.path.join(self.root, "tools", "MockCloud")
        make_executable(os.path.join(mock_folder, "velm_mock_cloud.py"), MOCK)
        shutil.copy(os.path.join(SOURCE, "tools", "MockCloud", "accounts.json"), mock_folder)
        self.state = os.path.join(self.root, "build", "demo", "mock")
        self.started = os.path.join(self.temp, "program-started")
        # The first start stays (its process in the file), as the application does; later ones end.
        self.program = os.path.join(self.root, "build", "run", "VelmAppManager", "VelmAppManager.app", "Contents",
                                    "MacOS", "VelmAppManager")
        make_executable(self.program, f'#!/bin/bash\n[ -e "{self.started}" ] && exit 0\n'
                                      f'echo $$ >"{self.started}.part"; mv "{self.started}.part" "{self.started}"\n'
                                      'exec sleep 600\n')
        self.addCleanup(self.end_all)
        self.pids = []

    def end_all(self):
        for pid in self.pids + self.mocks():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def mocks(self):
        try:
            with open(os.path.join(self.state, "pids")) as f:
                return [int(line) for line in f.read().split()]
        except FileNotFoundError:
            return []

    def killed_run(self, args=()):
        """A run killed while its application runs: the pid of the mock it left."""
        self.pids += self.mocks()
        if os.path.exists(os.path.join(self.state, "pids")):
            os.unlink(os.path.join(self.state, "pids"))
        run = subprocess.Popen([os.path.join(self.root, "scripts/run"), *args], cwd=self.temp,
                               env=self.environment("installed", 0), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.pids.append(run.pid)
        self.assertTrue(wait_until(lambda: os.path.exists(self.started)), "the program did not start")
        with open(self.started) as f:
            program = int(f.read())
        self.pids.append(program)
        run.send_signal(signal.SIGKILL)
        run.wait(timeout=60)
        os.kill(program, signal.SIGKILL)  # the application ended since
        left = self.mocks()
        self.assertEqual(len(left), 1)
        self.assertFalse(ended(left[0]), "the killed run's mock ended by itself")
        return left[0]

    def test_the_mock_of_a_killed_run_is_ended_and_a_new_one_serves(self):
        for args in ([], ["--fresh"]):
            with self.subTest(args=args):
                if os.path.exists(self.started):
                    os.unlink(self.started)
                left = self.killed_run()
                code, out, err = self.run_script("scripts/run", args, packages="installed", build_status=0)
                where = f"status {code}\nstdout:\n{out}\nstderr:\n{err}"
                self.assertEqual(code, 0, where)
                self.assertIn(f"the mock left by an earlier run still runs (process {left}); ending it", out, where)
                self.assertTrue(ended(left), where)
                self.assertIn("run: mock cloud service at https://127.0.0.1:8443/api", out, where)

    def test_another_holder_of_the_lock_is_named_and_left_alone(self):
        os.makedirs(self.state)
        ready = os.path.join(self.temp, "holding")
        holder = subprocess.Popen([sys.executable, "-c", (
            "import fcntl, os, sys, time\n"
            "fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT)\n"
            "fcntl.flock(fd, fcntl.LOCK_EX)\n"
            "open(sys.argv[2], 'w').close()\n"
            "time.sleep(600)\n"), os.path.join(self.state, "mock.lock"), ready])
        self.addCleanup(holder.wait)
        self.addCleanup(holder.kill)
        self.assertTrue(wait_until(lambda: os.path.exists(ready)))
        code, out, err = self.run_script("scripts/run", [], packages="installed", build_status=0)
        where = f"status {code}\nstdout:\n{out}\nstderr:\n{err}"
        self.assertEqual(code, 1, where)
        self.assertIn(f"run: process {holder.pid} ({sys.executable} -c ", err, where)
        self.assertIn(os.path.join(self.state, "mock.lock"), err, where)
        self.assertFalse(ended(holder.pid), where)
        self.assertFalse(os.path.exists(self.started), "the program started: " + where)


# What ctest --repeat until-pass:2 -j3 printed for entries that failed once and then passed
# (plain and parameterised ones, one with dots in its value), entries that failed twice and
# one that passed at once.
CTEST_LOG = """\
Test project /work/build/test
    Start 5: Plain.Fails
    Start 6: Languages/AMTranslatedRoad.Shows/German  # GetParam() = German
    Start 4: Plain.Passes
1/7 Test #5: Plain.Fails ............................................................................................***Failed     1.50 sec

    Start 5: Plain.Fails
1/7 Test #6: Languages/AMTranslatedRoad.Shows/German  # GetParam() = German .........................................***Failed     0.25 sec

    Start 6: Languages/AMTranslatedRoad.Shows/German  # GetParam() = German
1/7 Test #4: Plain.Passes ...........................................................................................   Passed    12.00 sec
    Start 3: Plain.Retried
    Test #5: Plain.Fails ............................................................................................***Failed     1.50 sec

    Start 1: Cases/AMApplicationLaunch.ColdStart  # GetParam() = ColdStart
    Test #6: Languages/AMTranslatedRoad.Shows/German  # GetParam() = German .........................................***Failed     0.25 sec

    Start 2: Table/AMDownloadFileTest.Case/3  # GetParam() = 12-byte object <01-00 00-00 02-00 00-00 03-00 00-00>
4/7 Test #3: Plain.Retried ..........................................................................................***Failed     2.00 sec

    Start 3: Plain.Retried
4/7 Test #1: Cases/AMApplicationLaunch.ColdStart  # GetParam() = ColdStart ..........................................***Failed    30.00 sec

    Start 1: Cases/AMApplicationLaunch.ColdStart  # GetParam() = ColdStart
4/7 Test #2: Table/AMDownloadFileTest.Case/3  # GetParam() = 12-byte object <01-00 00-00 02-00 00-00 03-00 00-00> ...***Failed     0.00 sec

    Start 2: Table/AMDownloadFileTest.Case/3  # GetParam() = 12-byte object <01-00 00-00 02-00 00-00 03-00 00-00>
    Test #3: Plain.Retried ..........................................................................................   Passed     2.50 sec
    Start 7: Texts/AMText.Elides/1  # GetParam() = "Wait ... and see"
    Test #1: Cases/AMApplicationLaunch.ColdStart  # GetParam() = ColdStart ..........................................   Passed    45.30 sec
    Test #2: Table/AMDownloadFileTest.Case/3  # GetParam() = 12-byte object <01-00 00-00 02-00 00-00 03-00 00-00> ...   Passed     0.10 sec
7/7 Test #7: Texts/AMText.Elides/1  # GetParam() = "Wait ... and see" ...............................................***Failed     0.00 sec

    Start 7: Texts/AMText.Elides/1  # GetParam() = "Wait ... and see"
    Test #7: Texts/AMText.Elides/1  # GetParam() = "Wait ... and see" ...............................................   Passed     0.00 sec

71% tests passed, 2 tests failed out of 7

Total Test time (real) =   0.02 sec

The following tests FAILED:
	  5 - Plain.Fails (Failed)
	  6 - Languages/AMTranslatedRoad.Shows/German  # GetParam() = German (Failed)
Errors while running CTest
"""


class CtestSummary(unittest.TestCase):
    """scripts/ctest_summary.py names the slowest entries and every entry that passed only on
    its retry."""

    def summarise(self, text):
        with tempfile.NamedTemporaryFile("w", suffix=".log", delete=False) as f:
            f.write(text)
        self.addCleanup(os.unlink, f.name)
        result = subprocess.run([sys.executable, os.path.join(SOURCE, "scripts", "ctest_summary.py"), f.name],
                                capture_output=True, text=True, timeout=60)
        return result.returncode, result.stdout

    def test_entries_passed_on_their_retry_are_named(self):
        code, out = self.summarise(CTEST_LOG)
        self.assertEqual(code, 0, out)
        self.assertEqual(out.splitlines(), [
            "the 7 slowest entries:",
            "     75.3 s  Cases/AMApplicationLaunch.ColdStart  # GetParam() = ColdStart  (2 runs)",
            "     12.0 s  Plain.Passes",
            "      4.5 s  Plain.Retried  (2 runs)",
            "      3.0 s  Plain.Fails  (2 runs)",
            "      0.5 s  Languages/AMTranslatedRoad.Shows/German  # GetParam() = German  (2 runs)",
            "      0.1 s  Table/AMDownloadFileTest.Case/3  # GetParam() = 12-byte object <01-00 00-00 02-00 00-00 03-00 00-00>"
            "  (2 runs)",
            '      0.0 s  Texts/AMText.Elides/1  # GetParam() = "Wait ... and see"  (2 runs)',
            "passed only on their retry: 4",
            "  Cases/AMApplicationLaunch.ColdStart  # GetParam() = ColdStart",
            "  Plain.Retried",
            "  Table/AMDownloadFileTest.Case/3  # GetParam() = 12-byte object <01-00 00-00 02-00 00-00 03-00 00-00>",
            '  Texts/AMText.Elides/1  # GetParam() = "Wait ... and see"',
            "5 passed, 2 failed",
        ])

    def test_only_the_twenty_slowest_are_listed(self):
        log = "".join(f"{n}/25 Test #{n}: Entry{n} ....   Passed   {n}.00 sec\n" for n in range(1, 26))
        code, out = self.summarise(log + "\n100% tests passed, 0 tests failed out of 25\n")
        self.assertEqual(code, 0, out)
        lines = out.splitlines()
        self.assertEqual(lines[0], "the 20 slowest entries:", out)
        self.assertEqual(lines[1:21], [f"  {n:5}.0 s  Entry{n}" for n in range(25, 5, -1)], out)
        self.assertEqual(lines[21:], ["passed only on their retry: none", "25 passed, 0 failed"], out)


if __name__ == "__main__":
    unittest.main(verbosity=2)

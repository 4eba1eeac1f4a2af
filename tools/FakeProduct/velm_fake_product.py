#!/usr/bin/python3
"""An installable fake product of the maker: one application bundle with three roles.

The bundle "<name>.app/Contents/{Info.plist, MacOS/<name>, Resources/...}" holds this file
as its executable. What it does depends on how it is started:

  installer      started with "isSilent=true": copies its own bundle (written under a
                 temporary name, then renamed) to the product's launch location,
                 ~/Applications/<VelmFakeInstallPath>, and an uninstaller bundle
                 "<VelmFakeUninstaller>" into the maker's shared support folder (the first
                 entry of XDG_DATA_DIRS when it can be written, else the user's data
                 folder, plus "Velm"); exits 0. A copy that fails leaves no temporary
                 folder; the installer says why on standard error and exits 1.
  uninstaller    started from a bundle whose name begins with "Remove ": removes the
                 product's folder in ~/Applications, then, only once it is gone, its own
                 bundle, and exits 0; when the product stays it keeps itself, says why on
                 standard error and exits 1, so that a later try can still uninstall.
  product        started plainly: listens on 127.0.0.1 (a free port), writes
                 ServerData.plist ("pid", "listen_port") in its user support folder
                 (XDG_DATA_HOME or ~/.local/share, "Velm", the product name), answers
                 GET /quit with 200, removes the file and exits; SIGTERM does the same.

Info.plist carries CFBundleExecutable, CFBundleVersion (the catalogue build),
CFBundleIconFile (a PNG in Resources) and the fake's own keys: VelmFakeName (the product's
registry name), VelmFakeInstallPath, VelmFakeUninstaller and VelmFakeFaults, a list of
switches for fault tests:
  "ignore-quit"        the product answers /quit but keeps running (SIGTERM still ends it)
  "install-nothing"    the installer exits 0 without installing
  "exit-1"             the installer exits 1 without installing
  "hang"               the installer never ends (until SIGTERM)
  "uninstall-nothing"  the uninstaller exits 0 and leaves the product
  "hold"               the installer and the uninstaller stop at their steps while a hold
                       file of the step exists in ~/fake-hold (at most HOLD_LIMIT_SECONDS
                       each), after writing "<step>.reached" there (their pid): the steps
                       "install-before" and "install-after" (before and after the old
                       bundle is moved away), "uninstall-before" and "uninstall-after"
                       (before and after the product is removed)
  "shell-ticks"        the installer is a shell script: with SIGPIPE at its default it
                       writes a line to its error output every second while the hold file
                       "install-ticking" exists in ~/fake-hold (at most HOLD_LIMIT_SECONDS),
                       after writing "install-ticking.reached" there (its pid), and the
                       count so far to "ticks" after each line; then it runs the installer
                       above in the same process
  "shell-fails"        as "shell-ticks", but then says "cannot install: the disk is full" on
                       its error output and exits 3 without installing

The installer ended by SIGTERM cleans what it owns: its temporary copy goes and an old
bundle it had moved away is put back.

Once unpacked the bundle needs nothing but Python 3. The mock cloud service builds its
installers with make_installer_zip() below.
"""

import io
import os
import plistlib
import shutil
import signal
import socket
import struct
import sys
import threading
import time
import zipfile
import zlib

MAKER_FOLDER = "Velm"
FIXED_ZIP_TIME = (2024, 1, 1, 0, 0, 0)
PADDING_NAME = "padding.bin"
TREE_NAME = "Tree"  # the folders that only make the unpack long
PADDING_BLOCK = 1 << 20  # bytes of padding made and written at a time (a multiple of 4)
ICON_NAME = "AppIcon.png"
HOLD_FOLDER = "fake-hold"
HOLD_LIMIT_SECONDS = 600


# -- folders, as the core's registry finds them ------------------------------


def _absolute_env(name):
    value = os.environ.get(name, "")
    return value if value.startswith("/") else ""


def home():
    return os.environ.get("HOME") or os.path.expanduser("~")


def data_home():
    return _absolute_env("XDG_DATA_HOME") or os.path.join(home(), ".local", "share")


def applications():
    return os.path.join(home(), "Applications")


def _may_write(path):
    probe = path
    while probe:
        if os.path.exists(probe):
            return (probe == path or os.path.isdir(probe)) and os.access(probe, os.W_OK)
        parent = os.path.dirname(probe)
        if parent == probe:
            return False
        probe = parent
    return False


def shared_data():
    for entry in os.environ.get("XDG_DATA_DIRS", "").split(":"):
        entry = entry.rstrip("/") or entry
        if entry.startswith("/"):
            return entry if _may_write(entry) else data_home()
    return "/usr/local/share" if _may_write("/usr/local/share") else data_home()


# -- the bundle ----------------------------------------------------------------


def own_bundle():
    """The .app folder holding this program (Contents/MacOS/<exe>)."""
    return os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(sys.argv[0]))))


def read_info(bundle):
    with open(os.path.join(bundle, "Contents", "Info.plist"), "rb") as f:
        return plistlib.load(f)


def _safe_relative(path):
    parts = path.split("/") if isinstance(path, str) else []
    return bool(parts) and not path.startswith("/") and all(p not in ("", ".", "..") for p in parts)


def hold(step, faults):
    """With the "hold" fault: says the step is reached and waits while its hold file exists."""
    if "hold" not in faults:
        return
    folder = os.path.join(home(), HOLD_FOLDER)
    os.makedirs(folder, exist_ok=True)
    reached = os.path.join(folder, step + ".reached")
    with open(reached + ".tmp", "w") as f:
        f.write("%d\n" % os.getpid())
    os.replace(reached + ".tmp", reached)
    deadline = time.monotonic() + HOLD_LIMIT_SECONDS
    while os.path.exists(os.path.join(folder, step)) and time.monotonic() < deadline:
        time.sleep(0.05)


def _terminated(signum, _frame):
    raise SystemExit(128 + signum)


def _copy_bundle(source, target, faults=(), step=None):
    """Copies the bundle (without its padding and its tree of folders, which only make the
    download and the unpack long) under a temporary name, then renames it; the old bundle is
    moved aside first and removed last (put back when the copy is cut)."""
    folder = os.path.dirname(target)
    os.makedirs(folder, exist_ok=True)
    temporary = os.path.join(folder, ".%s.partial-%d" % (os.path.basename(target), os.getpid()))
    old = os.path.join(folder, ".%s.old-%d" % (os.path.basename(target), os.getpid()))
    shutil.rmtree(temporary, ignore_errors=True)
    try:
        shutil.copytree(source, temporary, symlinks=True, ignore=shutil.ignore_patterns(PADDING_NAME, TREE_NAME))
        if step:
            hold(step + "-before", faults)
        if os.path.lexists(target):
            os.rename(target, old)
        if step:
            hold(step + "-after", faults)
        os.rename(temporary, target)
    except BaseException:
        shutil.rmtree(temporary, ignore_errors=True)
        if os.path.lexists(old) and not os.path.lexists(target):
            os.rename(old, target)
        raise
    shutil.rmtree(old, ignore_errors=True)


# The "shell-ticks" installer: $1 the hold folder, $2 "install" or "fail", then the program
# to run in its place.
TICKS_SCRIPT = r"""
folder=$1; mode=$2; shift 2
if [ -e "$folder/install-ticking" ]; then
  echo $$ > "$folder/install-ticking.reached.tmp" && mv "$folder/install-ticking.reached.tmp" "$folder/install-ticking.reached"
fi
i=0
while [ -e "$folder/install-ticking" ] && [ $i -lt %d ]; do
  i=$((i + 1))
  echo "installing: $i" >&2
  echo $i > "$folder/ticks.tmp" && mv "$folder/ticks.tmp" "$folder/ticks"
  sleep 1
done
if [ "$mode" = fail ]; then
  echo "cannot install: the disk is full" >&2
  exit 3
fi
echo "installing: copying" >&2
exec "$@"
""" % HOLD_LIMIT_SECONDS


def run_installer(bundle, info, faults):
    if ("shell-ticks" in faults or "shell-fails" in faults) and os.environ.get("VELM_FAKE_TICKED") != "1":
        # As a shell script runs: a write to an error output nobody reads ends it.
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)
        env = dict(os.environ, VELM_FAKE_TICKED="1")
        mode = "fail" if "shell-fails" in faults else "install"
        os.execve("/bin/sh", ["sh", "-c", TICKS_SCRIPT, "sh", os.path.join(home(), HOLD_FOLDER), mode, sys.executable,
                              os.path.abspath(sys.argv[0])] + sys.argv[1:], env)
    signal.signal(signal.SIGTERM, _terminated)
    if "hang" in faults:
        while True:
            time.sleep(3600)
    if "exit-1" in faults:
        return 1
    if "install-nothing" in faults:
        return 0
    install_path = info.get("VelmFakeInstallPath", "")
    uninstaller = info.get("VelmFakeUninstaller", "")
    if not _safe_relative(install_path) or not _safe_relative(uninstaller) or "/" in uninstaller:
        sys.stderr.write("bad install path or uninstaller name in Info.plist\n")
        return 2
    try:
        _copy_bundle(bundle, os.path.join(applications(), install_path), faults, "install")
        _copy_bundle(bundle, os.path.join(shared_data(), MAKER_FOLDER, uninstaller))
    except (OSError, shutil.Error) as error:
        sys.stderr.write("cannot install: %s\n" % _error_text(error))
        return 1
    return 0


def _error_text(error):
    if isinstance(error, OSError) and error.strerror:
        return "%s: %s" % (error.strerror, error.filename) if error.filename else error.strerror
    return str(error)


def run_uninstaller(bundle, info, faults):
    if "uninstall-nothing" in faults:
        return 0
    install_path = info.get("VelmFakeInstallPath", "")
    if not _safe_relative(install_path):
        return 2
    top = os.path.join(applications(), install_path.split("/")[0])
    for folder in (applications(), top):
        if os.path.isdir(folder) and not os.access(folder, os.W_OK | os.X_OK):
            # Nothing is removed from a product that cannot be removed whole.
            sys.stderr.write("cannot uninstall %s: %s cannot be changed\n" % (top, folder))
            return 1
    problems = []
    hold("uninstall-before", faults)
    shutil.rmtree(top, onerror=lambda _function, _path, info: problems.append(info[1]))
    if os.path.lexists(top):
        # The uninstaller stays while the product does: it is the way to remove it later.
        reason = _error_text(problems[0]) if problems else "the folder is still there"
        sys.stderr.write("cannot uninstall %s: %s\n" % (top, reason))
        return 1
    hold("uninstall-after", faults)
    shutil.rmtree(bundle, ignore_errors=True)
    return 0


def _server_data_xml(pid, port):
    return plistlib.dumps({"pid": pid, "listen_port": port}, fmt=plistlib.FMT_XML)


def run_product(info, faults):
    name = info.get("VelmFakeName") or info.get("CFBundleName") or "Product"
    folder = os.path.join(data_home(), MAKER_FOLDER, name)
    os.makedirs(folder, exist_ok=True)
    server_data = os.path.join(folder, "ServerData.plist")

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    port = listener.getsockname()[1]

    temporary = server_data + ".%d.tmp" % os.getpid()
    with open(temporary, "wb") as f:
        f.write(_server_data_xml(os.getpid(), port))
    os.replace(temporary, server_data)

    done = threading.Event()

    def finish(*_args):
        done.set()

    signal.signal(signal.SIGTERM, finish)
    signal.signal(signal.SIGINT, finish)
    listener.settimeout(0.1)
    try:
        while not done.is_set():
            try:
                connection, _ = listener.accept()
            except socket.timeout:
                continue
            except OSError:
                if done.is_set():
                    break
                raise
            with connection:
                connection.settimeout(5)
                if _answer(connection) and "ignore-quit" not in faults:
                    done.set()
    finally:
        listener.close()
        # Only our own record: a newer copy may have written its own meanwhile.
        try:
            with open(server_data, "rb") as f:
                if plistlib.load(f).get("pid") == os.getpid():
                    os.remove(server_data)
        except (OSError, ValueError, plistlib.InvalidFileException):
            pass
    return 0


def _answer(connection):
    """Answers one request; true when it was GET /quit."""
    data = b""
    try:
        while b"\r\n\r\n" not in data and len(data) < 16384:
            chunk = connection.recv(4096)
            if not chunk:
                break
            data += chunk
    except OSError:
        return False
    line = data.split(b"\r\n", 1)[0].decode("latin-1").split(" ")
    quit_request = len(line) == 3 and line[0] == "GET" and line[1] == "/quit"
    body = b"bye\n" if quit_request else b"not found\n"
    head = "HTTP/1.1 %s\r\nContent-Type: text/plain\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % (
        "200 OK" if quit_request else "404 Not Found", len(body))
    try:
        connection.sendall(head.encode("ascii") + body)
    except OSError:
        pass
    return quit_request


def main(argv):
    bundle = own_bundle()
    info = read_info(bundle)
    faults = set(info.get("VelmFakeFaults", []))
    if os.path.basename(bundle).startswith("Remove "):
        return run_uninstaller(bundle, info, faults)
    if "isSilent=true" in argv:
        return run_installer(bundle, info, faults)
    return run_product(info, faults)


# -- building installers --------------------------------------------------------


def png(width, height, rgb):
    """A solid-colour RGB PNG."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = (b"\x00" + bytes(rgb) * width) * height
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def install_layout(name, year):
    """(install path below ~/Applications, uninstaller bundle name) of a registry name.

    A name that carries its year ("Velm Quorvane 2024") is installed as
    "<name>/<name>.app"; one without ("Velm Application Manager") as
    "<name> <year>/<name>.app", and its uninstaller is "Remove <name> <year>.app".
    """
    year_text = str(year)
    if year_text in name:
        return "%s/%s.app" % (name, name), "Remove %s.app" % name
    return "%s %s/%s.app" % (name, year_text, name), "Remove %s %s.app" % (name, year_text)


def make_installer_zip(name, year, build, padding=0, faults=(), icon_rgb=(90, 120, 200), seed=None, folders=0,
                       chain=0):
    """The bytes of a zip holding "<name>.app": this program, its Info.plist, an icon,
    `padding` random bytes stored uncompressed (so the download has that size) and a tree of
    `folders` nested folders, each holding a small file (so the unpack takes a while); beside
    the bundle a chain "Deep/d/d/.../f" of `chain` one-letter folders."""
    buffer = io.BytesIO()
    write_installer_zip(buffer, name, year, build, padding, faults, icon_rgb, seed, folders, chain)
    return buffer.getvalue()


def write_padding(out, padding, seed=None):
    """Writes `padding` bytes of seed(n) (os.urandom by default) to `out`, a block at a
    time: the same bytes as one seed(padding) call of random.Random.randbytes, which
    cannot make 256 MiB or more at once, without holding them all."""
    fill = seed if seed is not None else os.urandom
    left = padding
    while left > 0:
        size = min(left, PADDING_BLOCK)
        out.write(fill(size))
        left -= size


def write_installer_zip(out, name, year, build, padding=0, faults=(), icon_rgb=(90, 120, 200), seed=None,
                        folders=0, chain=0):
    """make_installer_zip written to `out`, a seekable binary file, with the padding streamed."""
    install_path, uninstaller = install_layout(name, year)
    info = {
        "CFBundleExecutable": name,
        "CFBundleName": name,
        "CFBundleIdentifier": "com.velm.fake." + "".join(c for c in name.lower() if c.isalnum()),
        "CFBundleShortVersionString": "%d.%d" % (year, build),
        "CFBundleVersion": str(build),
        "CFBundleIconFile": ICON_NAME,
        "VelmFakeName": name,
        "VelmFakeInstallPath": install_path,
        "VelmFakeUninstaller": uninstaller,
        "VelmFakeFaults": list(faults),
    }
    with open(os.path.abspath(__file__), "rb") as f:
        program = f.read()
    contents = name + ".app/Contents/"

    def add(archive, path, data, mode, method):
        entry = zipfile.ZipInfo(path, FIXED_ZIP_TIME)
        entry.external_attr = mode << 16
        entry.compress_type = method
        archive.writestr(entry, data)

    with zipfile.ZipFile(out, "w") as archive:
        add(archive, contents + "Info.plist", plistlib.dumps(info, fmt=plistlib.FMT_XML), 0o644,
            zipfile.ZIP_DEFLATED)
        add(archive, contents + "MacOS/" + name, program, 0o755, zipfile.ZIP_DEFLATED)
        add(archive, contents + "Resources/" + ICON_NAME, png(64, 64, icon_rgb), 0o644, zipfile.ZIP_DEFLATED)
        if padding > 0:
            entry = zipfile.ZipInfo(contents + "Resources/" + PADDING_NAME, FIXED_ZIP_TIME)
            entry.external_attr = 0o644 << 16
            entry.compress_type = zipfile.ZIP_STORED
            entry.file_size = padding  # ZIP64 fields where the size needs them
            with archive.open(entry, "w") as stored:
                write_padding(stored, padding, seed)
        # Folder i sits in folder i // 10: "Tree/1/2/3/" is folder 123.
        for i in range(1, folders + 1):
            folder = contents + "Resources/" + TREE_NAME + "/" + "/".join(str(i)) + "/"
            add(archive, folder, b"", 0o40755, zipfile.ZIP_STORED)
            add(archive, folder + "f", b"%d\n" % i, 0o644, zipfile.ZIP_STORED)
        if chain > 0:
            add(archive, "Deep/" + "d/" * chain + "f", b"deep\n", 0o644, zipfile.ZIP_STORED)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

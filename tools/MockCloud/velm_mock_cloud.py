#!/usr/bin/env python3
"""Local mock of the cloud account service (the development endpoint).

Serves over HTTPS on 127.0.0.1, under a base path ("/api" by default):

  POST <base>/login     {"api_version":1,"email","passwd","machine_guid"}
                        -> 200 {"api_version":1,"session","user_id","name","channel"[,"message"]}
                           400 malformed request, 401 unknown account or wrong password
  POST <base>/logout    {"api_version":1,"session"} -> 200 {"api_version":1}, 401 unknown session
  GET  <base>/products  JSON body {"api_version":1,"session"[,"auth"],"language"}
                        -> 200 {"api_version":1,"products":[...]}, 401 without a valid
                           session or auth token
  GET  /files/<path>    icons, release notes and installers named by the catalogue
  POST /telemetry/crashes, POST /telemetry/events
                        crash reports and usage events of the toolbox: recorded, answered
                        200, so that nothing leaves the machine (the ready line gives the
                        base URL as "telemetry_url")
  POST /control/publish {"name"[, "build"]} with the header X-Mock-Token: the token in
                        <state>/control.json; publishes a newer build (see below)

A trailing "/" after each call path is accepted. Sessions live until their log-out or a
change of accounts, also across restarts: the state folder keeps them (sessions.json, as
SHA-256 digests of the tokens), so a client signed in before a restart stays signed in; a
new state folder starts with none. Published builds are kept there too (published.json)
until a new catalogue is set. One mock serves a state folder at a time (it holds
mock.lock there); another one started on it ends with status 3 and touches nothing. Accounts and the catalogue come from
JSON files (accounts.json and catalogue.json beside this script by default). Catalogue
entries are served as written, except:
  * "{base}" in any text becomes "https://127.0.0.1:<port>";
  * an object of texts by language ({"en": ..., "de": ...}) becomes the text of the
    requested language, else English;
  * "icon": "<path>" fills "icon_url" with the served file;
  * "mac_file": "<path>" fills "mac_url", "mac_md5" and "mac_size" from the served file
    unless the entry gives them;
  * "{appmgr_build}" in a version becomes the build given by --appmgr-build;
  * "installer": {"padding": bytes, "rate": bytes per second, "faults": [...], "folders": n,
    "chain": n} sets how its installer is built and served (defaults: --padding, --rate, no
    faults, no tree of n nested folders, no chain "Deep/d/d/.../f" of n folders beside the
    bundle), and is not sent. The faults are the fake product's switches, and "not-a-zip": an installer that
    no zip reader unpacks.
Versions follow the service: "<year - 2006>.<minor>.<patch>.<build>". Files that the
catalogue names and that are missing are generated in the state folder: installers as
zips of the fake product (tools/FakeProduct) as "<name>.app", padded with stored
pseudo-random bytes and carrying the entry's build and fault switches; icons as PNG
images; release notes as HTML pages. Generation is deterministic, so sizes and MD5 sums
stay the same from run to run.

Publishing a product raises the build (the fourth version field) of its entry, or sets
the given one, stamps "updated" with the current time and serves a new installer of that
build. With --demo, a product's newer build (never the manager's own) is published by
itself 30 s after its installer was first downloaded.

Every request is recorded. Faults can be set per route ("login", "logout", "products",
"files", "telemetry"): {"kind": "status", "status": 429} answers that status with a JSON error body;
"reply" answers "status" with "body" (any JSON) as it is, or with the bytes of "body_base64";
"content_type" answers the normal reply as text/html; "stall" keeps the connection open
without a reply; "drip" sends the normal reply's head, then its body one byte every
"interval" seconds (1 by default); "cut"
sends half of the normal body and closes; "close" closes without a reply; "raw" sends the
bytes of "raw_base64" as they are (a malformed reply) and closes. "times": n
limits a fault to n requests; "path": p limits it to requests of that path; "delay": s
answers after s seconds (at most 60).

Usage:
  velm_mock_cloud.py [--port 8443] [--state DIR] [--demo]   serve until interrupted
  velm_mock_cloud.py --control [...]                        serve, driven by JSON lines on
                                                            stdin/stdout (tests)
  velm_mock_cloud.py publish --state DIR NAME [--build N]   publish a newer build of NAME
                                                            on the mock serving DIR
The first output line is JSON: {"ready": true, "port", "base_url", "ca", "telemetry_url"}.
Clients trust the test CA through CURL_CA_BUNDLE=<ca>.
"""

import argparse
import base64
import datetime
import fcntl
import random
import ssl
import urllib.error
import urllib.request
import hashlib
import json
import os
import secrets
import struct
import sys
import tempfile
import threading
import time
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "TestHttpServer"))
import velm_test_http_server as base_server  # noqa: E402
sys.path.insert(0, os.path.join(HERE, "..", "FakeProduct"))
import velm_fake_product as fake_product  # noqa: E402

API_VERSION = 1
ROUTES = ("login", "logout", "products")
FAULT_ROUTES = ROUTES + ("files", "telemetry")
FIRST_YEAR = 2006
DEFAULT_PADDING = 4 * 1024 * 1024
DEFAULT_RATE = 1024 * 1024          # bytes per second when a person runs the mock
DEMO_DELAY = 30.0                   # seconds from the first download to the newer build
APPMGR_SKU = "QZTK-APPMGR1"
TRICKLE_INTERVAL = 0.05


# -- generated files ----------------------------------------------------------


def _colour(name):
    digest = hashlib.md5(name.encode("utf-8")).digest()
    return digest[0], digest[1], digest[2]


def _version_parts(version):
    return version.split(".") if isinstance(version, str) else []


def _decimal(text):
    try:
        return int(text, 10)
    except (TypeError, ValueError):
        return 0


def year_of(version):
    """The catalogue year: the first version field plus 2006."""
    parts = _version_parts(version)
    return _decimal(parts[0] if parts else "") + FIRST_YEAR


def build_of(version):
    """The fourth field of a four-field version, else 0."""
    parts = _version_parts(version)
    return _decimal(parts[3]) if len(parts) == 4 else 0


def _installer_writer(name, version, settings):
    """Writes to a file a zip of the fake product for the entry, padded with seeded
    pseudo-random bytes; with the "not-a-zip" fault, bytes of that size that no zip reader
    takes. The padding is streamed: an installer of any size is made in little memory."""
    padding = int(settings.get("padding", 0))
    generator = random.Random("%s/%s" % (name, version))
    faults = [f for f in settings.get("faults", []) if f != "not-a-zip"]
    if len(faults) != len(settings.get("faults", [])):
        def not_a_zip(out):
            out.write(b"not a zip archive\n")
            fake_product.write_padding(out, padding, generator.randbytes)
        return not_a_zip
    return lambda out: fake_product.write_installer_zip(
        out, name, year_of(version), build_of(version), padding=padding, faults=faults,
        icon_rgb=_colour(name), seed=generator.randbytes, folders=int(settings.get("folders", 0)),
        chain=int(settings.get("chain", 0)))


def _notes_html(product):
    name = _text(product.get("name", ""), "en")
    notes = _text(product.get("update_text", ""), "en")
    return ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%s</title></head>\n"
            "<body><h1>%s %s</h1><p>%s</p><h2 id=\"tutorial\">Tutorial</h2></body></html>\n"
            % (name, name, product.get("version", ""), notes))


def _safe_relative(path):
    """A relative path below the files folder, or None."""
    if not isinstance(path, str) or not path or path.startswith("/") or "\\" in path:
        return None
    parts = path.split("/")
    if any(p in ("", ".", "..") for p in parts):
        return None
    return path


def _write_if_missing(root, relative, write):
    """Writes the file whole as relative under root, through write(file), unless the file is
    there: entries that share a file (one whose name a fake product could not carry among
    them) make it once."""
    target = os.path.join(root, relative)
    if os.path.exists(target):
        return
    os.makedirs(os.path.dirname(target), exist_ok=True)
    temporary = target + ".part"
    with open(temporary, "wb") as f:
        write(f)
    os.replace(temporary, target)


def _text(value, language):
    if isinstance(value, dict):
        return value.get(language, value.get("en", ""))
    return value


def _file_digest(path):
    md5 = hashlib.md5()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            md5.update(block)
    return md5.hexdigest(), os.path.getsize(path)


# -- the service ----------------------------------------------------------------


class MockCloud:
    def __init__(self, state_dir, catalogue, accounts, base_path="/api", port=0, padding=DEFAULT_PADDING,
                 rate=0, appmgr_build=1, demo=False, demo_delay=DEMO_DELAY):
        self.state_dir = state_dir
        self.padding = int(padding)
        self.rate = int(rate)
        self.appmgr_build = int(appmgr_build)
        self.demo = demo
        self.demo_delay = float(demo_delay)
        self._demo_started = set()  # names whose newer build is on its way or published
        self._timers = []
        self.control_token = secrets.token_hex(16)
        os.makedirs(state_dir, exist_ok=True)
        # One mock per state folder: a second one would replace the certificates and the
        # control file under the first. Held until the process ends.
        self._state_lock = _lock_state(state_dir)
        self.files_dir = os.path.join(state_dir, "files")
        os.makedirs(self.files_dir, exist_ok=True)
        certs = base_server.make_certs(os.path.join(state_dir, "certs"))
        self.ca_file = certs["ca"]
        self.base_path = base_path.rstrip("/")
        self._lock = threading.Lock()
        self._sessions = {}  # token -> account, signed in during this run
        self._restored = {}  # token digest -> account, kept from an earlier run
        self._sessions_file = os.path.join(state_dir, "sessions.json")
        self._published = {}  # name in lower case -> what publishing changed in its entry
        self._published_file = os.path.join(state_dir, "published.json")
        self._faults = {}    # route -> [fault, times left or None]
        self._accounts = []
        self._catalogue = {"products": []}
        self.server = base_server.TestHttpServer(certs["server_cert"], certs["server_key"], port)
        self.port = self.server.port
        self.origin = "https://127.0.0.1:%d" % self.port
        self.base_url = self.origin + self.base_path
        self.telemetry_url = self.origin + "/telemetry"
        self._accounts = list(accounts.get("accounts", []))
        self._restore_sessions()
        self._set_catalogue(self._restore_published(catalogue))
        for route, method in (("login", "POST"), ("logout", "POST"), ("products", "GET")):
            handler = self._handler(route)
            for path in ("%s/%s" % (self.base_path, route), "%s/%s/" % (self.base_path, route)):
                self.server.add_route(method, path, handler)
        telemetry = self._handler("telemetry")
        for path in ("/telemetry/crashes", "/telemetry/events"):
            self.server.add_route("POST", path, telemetry)
        self.server.add_route("POST", "/control/publish", self._control_publish)

    # -- configuration --

    def start(self):
        self.server.start()
        # Where the publish command finds this mock; readable by its owner only.
        control = os.path.join(self.state_dir, "control.json")
        temporary = control + ".part"
        with open(os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as f:
            json.dump({"port": self.port, "token": self.control_token, "ca": self.ca_file}, f)
        os.replace(temporary, control)
        return self

    def stop(self):
        with self._lock:
            timers, self._timers = self._timers, []
        for timer in timers:
            timer.cancel()
        self.server.stop()
        if self._state_lock is not None:
            os.close(self._state_lock)
            self._state_lock = None

    def set_accounts(self, accounts):
        with self._lock:
            self._accounts = list(accounts.get("accounts", []))
            self._sessions = {}
            self._restored = {}
            self._save_sessions()

    # -- sessions, kept in the state folder as a service keeps them across restarts --

    def _restore_sessions(self):
        """Takes the sessions of an earlier run whose accounts still exist."""
        try:
            with open(self._sessions_file, "r", encoding="utf-8") as f:
                kept = json.load(f)
        except (OSError, ValueError):
            return
        if not isinstance(kept, dict):
            return
        with self._lock:
            for digest, email in kept.items():
                account = self._account_of(email) if isinstance(email, str) else None
                if account is not None:
                    self._restored[digest] = account

    def _save_sessions(self):
        """Writes every live session, as token digests, whole or not at all (lock held)."""
        kept = {_token_digest(token): account.get("email", "") for token, account in self._sessions.items()}
        kept.update({digest: account.get("email", "") for digest, account in self._restored.items()})
        temporary = self._sessions_file + ".part"
        with open(os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w", encoding="utf-8") as f:
            json.dump(kept, f)
        os.replace(temporary, self._sessions_file)

    def _account_of(self, email):
        """The account of that e-mail address, in any case (lock held)."""
        return next((a for a in self._accounts if a.get("email", "").lower() == email.lower()), None)

    def _session_known(self, token):
        """Lock held."""
        return token in self._sessions or (bool(token) and _token_digest(token) in self._restored)

    # -- published builds, kept in the state folder beside the sessions --

    def _restore_published(self, catalogue):
        """The catalogue with the builds an earlier run published, where they are newer."""
        try:
            with open(self._published_file, "r", encoding="utf-8") as f:
                kept = json.load(f)
        except (OSError, ValueError):
            return catalogue
        if not isinstance(kept, dict) or not isinstance(kept.get("products"), dict):
            return catalogue
        catalogue = json.loads(json.dumps(catalogue))
        for index, entry in enumerate(catalogue.get("products", [])):
            if not isinstance(entry, dict):
                continue
            key = _text(entry.get("name", ""), "en").lower()
            changes = kept["products"].get(key)
            if not isinstance(changes, dict) or not isinstance(changes.get("version"), str):
                continue
            if build_of(changes["version"]) <= build_of(self._version(entry)):
                continue  # the catalogue has caught up
            entry = dict(entry)
            for field in ("mac_url", "mac_md5", "mac_size"):
                entry.pop(field, None)
            entry.update({k: v for k, v in changes.items() if k in ("version", "updated", "mac_file")})
            catalogue["products"][index] = entry
            self._published[key] = changes
        demo = kept.get("demo", [])
        if isinstance(demo, list):
            self._demo_started.update(n for n in demo if isinstance(n, str))
        return catalogue

    def _save_published(self):
        """Writes what was published, whole or not at all (lock held)."""
        kept = {"products": self._published, "demo": sorted(self._demo_started & set(self._published))}
        temporary = self._published_file + ".part"
        with open(temporary, "w", encoding="utf-8") as f:
            json.dump(kept, f, indent=1, sort_keys=True)
            f.flush()
            os.fsync(f.fileno())
        os.replace(temporary, self._published_file)

    def set_catalogue(self, catalogue):
        """Takes a catalogue in place of the current one; what was published is forgotten."""
        with self._lock:
            self._published = {}
            self._save_published()
        self._set_catalogue(catalogue)

    def _set_catalogue(self, catalogue):
        """Takes a catalogue, generates the files it names and routes them."""
        catalogue = json.loads(json.dumps(catalogue))  # a private copy
        for entry in catalogue.get("products", []):
            if not isinstance(entry, dict):
                continue
            self._prepare_files(entry)
        with self._lock:
            self._catalogue = catalogue
        self._route_files()

    def set_fault(self, route, fault):
        if route not in FAULT_ROUTES:
            raise ValueError("unknown route %r" % route)
        with self._lock:
            times = fault.get("times")
            self._faults.setdefault(route, [])
            # A fault for a path sits beside the others; a general one replaces the route's.
            slots = [f for f in self._faults[route] if fault.get("path") and f[0].get("path") != fault.get("path")]
            self._faults[route] = slots + [[fault, int(times) if times else None]]

    def clear_faults(self):
        with self._lock:
            self._faults = {}

    # -- files --

    def set_rate(self, rate):
        with self._lock:
            self.rate = int(rate)

    def _version(self, entry):
        version = entry.get("version", "")
        return version.replace("{appmgr_build}", str(self.appmgr_build)) if isinstance(version, str) else version

    def _installer_settings(self, entry):
        settings = entry.get("installer") if isinstance(entry.get("installer"), dict) else {}
        return {"padding": settings.get("padding", self.padding), "rate": settings.get("rate"),
                "faults": list(settings.get("faults", [])), "folders": settings.get("folders", 0),
                "chain": settings.get("chain", 0)}

    def _prepare_files(self, entry):
        name = _text(entry.get("name", ""), "en") or "Product"
        version = self._version(entry)
        icon = _safe_relative(entry.get("icon"))
        if icon:
            _write_if_missing(self.files_dir, icon, lambda f: f.write(fake_product.png(64, 64, _colour(name))))
        mac_file = _safe_relative(entry.get("mac_file"))
        if mac_file:
            _write_if_missing(self.files_dir, mac_file,
                              _installer_writer(name, version, self._installer_settings(entry)))
        for key in ("product_url", "tutorial_url"):
            url = entry.get(key)
            prefix = "{base}/files/"
            if isinstance(url, str) and url.startswith(prefix):
                relative = _safe_relative(url[len(prefix):].split("#")[0].split("?")[0])
                if relative and relative.endswith(".html"):
                    _write_if_missing(self.files_dir, relative, lambda f: f.write(_notes_html(entry).encode("utf-8")))

    def _route_files(self):
        handler = self._handler("files")
        for folder, _, names in os.walk(self.files_dir):
            for name in names:
                if name.endswith(".part"):
                    continue
                relative = os.path.relpath(os.path.join(folder, name), self.files_dir).replace(os.sep, "/")
                self.server.add_route("GET", "/files/" + relative, handler)

    def _entry_of_file(self, relative):
        with self._lock:
            for entry in self._catalogue.get("products", []):
                if isinstance(entry, dict) and entry.get("mac_file") == relative:
                    return entry
        return None

    def _file_reply(self, request):
        relative = _safe_relative(request.path[len("/files/"):])
        path = os.path.join(self.files_dir, relative) if relative else None
        if not path or not os.path.isfile(path):
            return {"status": 404, "body": "not found\n"}
        kind = {"png": "image/png", "zip": "application/zip", "html": "text/html; charset=utf-8"}.get(
            path.rsplit(".", 1)[-1], "application/octet-stream")
        reply = {"status": 200, "headers": [["Content-Type", kind]], "body_file": path}
        entry = self._entry_of_file(relative)
        if entry is not None:
            rate = self._installer_settings(entry)["rate"]
            with self._lock:
                rate = self.rate if rate is None else int(rate)
            if rate > 0:
                reply["trickle_bytes"] = max(1, int(rate * TRICKLE_INTERVAL))
                reply["trickle_interval"] = TRICKLE_INTERVAL
            if self.demo:
                self._demo_publish_later(entry)
        return reply

    # -- publishing --

    def publish(self, name, build=None):
        """Publishes a newer build of the product; returns the entry's new version."""
        with self._lock:
            entries = [e for e in self._catalogue.get("products", [])
                       if isinstance(e, dict) and _text(e.get("name", ""), "en").lower() == str(name).lower()]
            if not entries:
                raise ValueError("no product named %r" % name)
            entry = dict(entries[0])
            parts = _version_parts(self._version(entry))
            while len(parts) < 4:
                parts.append("0")
            new_build = int(build) if build is not None else build_of(".".join(parts)) + 1
            parts[3] = str(new_build)
            entry["version"] = ".".join(parts)
            entry["updated"] = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
            mac_file = _safe_relative(entry.get("mac_file"))
            if mac_file:
                stem, dot, extension = mac_file.rpartition(".")
                stem = stem.rsplit("-b", 1)[0] if "-b" in stem.rsplit("/", 1)[-1] else stem
                entry["mac_file"] = "%s-b%d.%s" % (stem, new_build, extension) if dot else "%s-b%d" % (mac_file, new_build)
                for key in ("mac_url", "mac_md5", "mac_size"):
                    entry.pop(key, None)
            catalogue = json.loads(json.dumps(self._catalogue))
            products = catalogue["products"]
            products[products.index(entries[0])] = entry
            self._published[_text(entry.get("name", ""), "en").lower()] = {
                k: entry[k] for k in ("version", "updated", "mac_file") if k in entry}
        self._set_catalogue(catalogue)
        with self._lock:
            self._save_published()
        return entry["version"]

    def _demo_publish_later(self, entry):
        name = _text(entry.get("name", ""), "en")
        if entry.get("sku") == APPMGR_SKU:
            return
        with self._lock:
            if name.lower() in self._demo_started:
                return
            self._demo_started.add(name.lower())
            timer = threading.Timer(self.demo_delay, self._demo_publish, args=(name,))
            timer.daemon = True
            self._timers.append(timer)
        timer.start()

    def _demo_publish(self, name):
        try:
            version = self.publish(name)
            sys.stderr.write("Published %s %s.\n" % (name, version))
        except ValueError as error:
            sys.stderr.write("Could not publish %s: %s\n" % (name, error))

    def _control_publish(self, request):
        if not secrets.compare_digest((request.header("X-Mock-Token") or "").encode("utf-8"),
                                      self.control_token.encode("utf-8")):
            return _error(403, "wrong control token")
        try:
            body = json.loads(request.body.decode("utf-8") or "null")
            version = self.publish(body["name"], body.get("build"))
        except (UnicodeDecodeError, ValueError, KeyError, TypeError) as error:
            return _error(400, str(error))
        return _json_reply(200, {"name": body["name"], "version": version})

    # -- requests --

    def _handler(self, route):
        def handle(request):
            fault = self._take_fault(route, request.path)
            if route == "files":
                normal = self._file_reply(request)
            elif route == "telemetry":
                normal = _json_reply(200, {"ok": True})
            else:
                normal = getattr(self, "_" + route)(request)
            if not fault:
                return normal
            if fault.get("delay"):
                time.sleep(min(max(float(fault["delay"]), 0.0), 60.0))
            return self._apply_fault(fault, normal)
        return handle

    def _take_fault(self, route, path):
        with self._lock:
            slots = self._faults.get(route, [])
            slot = next((s for s in slots if s[0].get("path") in (None, path)), None)
            if not slot:
                return None
            fault, left = slot
            if left is not None:
                left -= 1
                if left <= 0:
                    slots.remove(slot)
                else:
                    slot[1] = left
            return fault

    @staticmethod
    def _apply_fault(fault, normal):
        kind = fault.get("kind", "status")
        if kind == "status":
            status = int(fault.get("status", 500))
            return _json_reply(status, {"api_version": API_VERSION, "error": "mock fault %d" % status})
        if kind == "reply":
            content_type = fault.get("content_type", "application/json")
            reply = {"status": int(fault.get("status", 200)), "headers": [["Content-Type", content_type]]}
            if "body_base64" in fault:
                reply["body_base64"] = fault["body_base64"]
            else:
                body = fault.get("body", {})
                reply["body"] = body if isinstance(body, str) else json.dumps(body)
            return reply
        if kind == "drip":
            reply = dict(normal)
            reply["trickle_bytes"] = 1
            reply["trickle_interval"] = float(fault.get("interval", 1.0))
            return reply
        if kind == "content_type":
            reply = dict(normal)
            reply["headers"] = [[k, v] for k, v in normal.get("headers", []) if k.lower() != "content-type"]
            reply["headers"].append(["Content-Type", "text/html; charset=utf-8"])
            return reply
        if kind == "stall":
            return {"action": "hang"}
        if kind == "close":
            return {"action": "close"}
        if kind == "raw":
            return {"action": "raw", "raw_base64": fault["raw_base64"]}
        if kind == "cut":
            body = normal.get("body", "")
            if "body_file" in normal:
                with open(normal["body_file"], "rb") as f:
                    body = f.read()
            data = body.encode("utf-8") if isinstance(body, str) else body
            headers = [[k, v] for k, v in normal.get("headers", [])]
            headers += [["Content-Length", str(len(data))], ["Connection", "close"]]
            return {"status": normal.get("status", 200), "headers": headers,
                    "body_base64": base64.b64encode(data[: len(data) // 2]).decode("ascii")}
        raise ValueError("unknown fault kind %r" % kind)

    @staticmethod
    def _request_json(request, check_content_type):
        """The request's JSON object, or None when the request is malformed."""
        if check_content_type and "application/json" not in (request.header("Content-Type") or "").lower():
            return None
        try:
            body = json.loads(request.body.decode("utf-8") or "null")
        except (UnicodeDecodeError, ValueError):
            return None
        if not isinstance(body, dict) or body.get("api_version") != API_VERSION:
            return None
        return body

    def _login(self, request):
        body = self._request_json(request, True)
        if body is None or not isinstance(body.get("email"), str) or not isinstance(body.get("passwd"), str):
            return _error(400, "malformed request")
        with self._lock:
            account = self._account_of(body["email"])
            if account is None or not secrets.compare_digest(
                    str(account.get("password", "")).encode("utf-8"), body["passwd"].encode("utf-8")):
                return _error(401, "unknown account or wrong password")
            token = secrets.token_hex(16)
            self._sessions[token] = account
            self._save_sessions()
        reply = {"api_version": API_VERSION, "session": token, "user_id": account.get("user_id", 0),
                 "name": account.get("name", ""), "channel": account.get("channel", "release")}
        if "message" in account:
            reply["message"] = account["message"]
        return _json_reply(200, reply)

    def _logout(self, request):
        body = self._request_json(request, True)
        if body is None or not isinstance(body.get("session"), str):
            return _error(400, "malformed request")
        with self._lock:
            token = body["session"]
            if not self._session_known(token):
                return _error(401, "unknown session")
            self._sessions.pop(token, None)
            self._restored.pop(_token_digest(token), None)
            self._save_sessions()
        return _json_reply(200, {"api_version": API_VERSION})

    def _products(self, request):
        body = self._request_json(request, False)
        if body is None or not isinstance(body.get("language"), str) or not body["language"]:
            return _error(400, "malformed request")
        session, auth = body.get("session", ""), body.get("auth", "")
        with self._lock:
            known = self._session_known(session) or (
                auth and any(a.get("auth_token") == auth for a in self._accounts))
            catalogue = self._catalogue
        if not known:
            return _error(401, "session expired")
        language = body["language"].split("-")[0].split("_")[0].lower()
        products = [self._served_entry(e, language) for e in catalogue.get("products", [])]
        return _json_reply(200, {"api_version": API_VERSION, "products": products})

    def _served_entry(self, entry, language):
        if not isinstance(entry, dict):
            return entry
        served = {}
        entry = dict(entry)
        entry["version"] = self._version(entry)
        entry.pop("installer", None)
        for key, value in entry.items():
            value = _text(value, language)
            if isinstance(value, str):
                value = value.replace("{base}", self.origin)
            served[key] = value
        icon = _safe_relative(entry.get("icon"))
        if icon and "icon_url" not in entry:
            served["icon_url"] = "%s/files/%s" % (self.origin, icon)
        mac_file = _safe_relative(entry.get("mac_file"))
        path = os.path.join(self.files_dir, mac_file) if mac_file else None
        if path and os.path.isfile(path):
            digest, size = _file_digest(path)
            served.setdefault("mac_url", "%s/files/%s" % (self.origin, mac_file))
            served.setdefault("mac_md5", digest)
            served.setdefault("mac_size", size)
        served.pop("icon", None)
        served.pop("mac_file", None)
        return served


class StateInUse(Exception):
    """Another mock serves the state folder."""


def _lock_state(state_dir):
    """Takes the state folder's lock (mock.lock) for this process: its descriptor."""
    fd = os.open(os.path.join(state_dir, "mock.lock"), os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o600)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        os.close(fd)
        raise StateInUse("another mock serves the state folder %s" % state_dir)
    return fd


def _token_digest(token):
    return hashlib.sha256(token.encode("utf-8")).hexdigest()


def _json_reply(status, body):
    return {"status": status, "headers": [["Content-Type", "application/json; charset=utf-8"]],
            "body": json.dumps(body, ensure_ascii=False)}


def _error(status, message):
    return _json_reply(status, {"api_version": API_VERSION, "error": message})


# -- control ------------------------------------------------------------------


def _control_loop(mock):
    def sessions(_command, answer):
        with mock._lock:
            answer["sessions"] = list(mock._sessions)

    base_server.serve_commands(mock.server, {
        "fault": lambda command, _answer: mock.set_fault(command["route"], command.get("fault", {})),
        "clear_faults": lambda _command, _answer: mock.clear_faults(),
        "accounts": lambda command, _answer: mock.set_accounts(command.get("accounts", {})),
        "catalogue": lambda command, _answer: mock.set_catalogue(command.get("catalogue", {})),
        "sessions": sessions,
        "publish": lambda command, answer: answer.update(
            version=mock.publish(command["name"], command.get("build"))),
        "rate": lambda command, _answer: mock.set_rate(command.get("rate", 0)),
    })


def _load_json(path):
    with open(path, "r", encoding="utf-8") as f:
        return json.load(f)


def publish_command(argv):
    """`publish --state DIR NAME [--build N]`: asks the mock serving DIR to publish."""
    parser = argparse.ArgumentParser(prog="velm_mock_cloud.py publish",
                                     description="Publish a newer build of a product on a running mock.")
    parser.add_argument("--state", required=True, help="the state folder of the running mock")
    parser.add_argument("--build", type=int, default=None, help="the new build (default: one more)")
    parser.add_argument("name", help='the catalogue name, such as "Velm Quorvane 2024"')
    args = parser.parse_args(argv)
    with open(os.path.join(args.state, "control.json"), "r", encoding="utf-8") as f:
        control = json.load(f)
    body = {"name": args.name}
    if args.build is not None:
        body["build"] = args.build
    request = urllib.request.Request(
        "https://127.0.0.1:%d/control/publish" % int(control["port"]), data=json.dumps(body).encode("utf-8"),
        headers={"Content-Type": "application/json", "X-Mock-Token": control["token"]}, method="POST")
    context = ssl.create_default_context(cafile=control["ca"])
    try:
        with urllib.request.urlopen(request, context=context, timeout=30) as reply:
            answer = json.loads(reply.read().decode("utf-8"))
    except urllib.error.HTTPError as error:
        sys.stderr.write("publish failed: HTTP %d %s\n" % (error.code, error.read().decode("utf-8", "replace")))
        return 1
    except OSError as error:
        sys.stderr.write("publish failed: %s\n" % error)
        return 1
    sys.stdout.write("Published %s %s\n" % (answer.get("name"), answer.get("version")))
    return 0


def main(argv):
    if argv and argv[0] == "publish":
        return publish_command(argv[1:])
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--port", type=int, default=None,
                        help="port on 127.0.0.1 (default 8443; a free one with --control)")
    parser.add_argument("--state", help="folder for the test CA and generated files "
                        "(default: a new temporary folder)")
    parser.add_argument("--catalogue", default=os.path.join(HERE, "catalogue.json"))
    parser.add_argument("--accounts", default=os.path.join(HERE, "accounts.json"))
    parser.add_argument("--base-path", default="/api")
    parser.add_argument("--padding", type=int, default=DEFAULT_PADDING,
                        help="random bytes stored in each generated installer (default 4 MB)")
    parser.add_argument("--rate", type=int, default=None,
                        help="bytes per second an installer is served at; 0 without limit "
                        "(default 1 MB/s, without limit with --control)")
    parser.add_argument("--appmgr-build", type=int, default=1,
                        help="the build the manager's own entry offers (the running program's)")
    parser.add_argument("--demo", action="store_true",
                        help="publish a newer build of a product 30 s after its installer "
                        "was first downloaded")
    parser.add_argument("--demo-delay", type=float, default=DEMO_DELAY, help=argparse.SUPPRESS)
    parser.add_argument("--control", action="store_true",
                        help="take JSON commands on stdin, answer on stdout; EOF stops")
    args = parser.parse_args(argv)

    state = args.state or tempfile.mkdtemp(prefix="velm-mock-cloud-")
    port = args.port if args.port is not None else (0 if args.control else 8443)
    rate = args.rate if args.rate is not None else (0 if args.control else DEFAULT_RATE)
    try:
        mock = MockCloud(state, _load_json(args.catalogue), _load_json(args.accounts), args.base_path, port,
                         padding=args.padding, rate=rate, appmgr_build=args.appmgr_build, demo=args.demo,
                         demo_delay=args.demo_delay).start()
    except StateInUse as error:
        sys.stderr.write("%s; nothing changed there.\n" % error)
        return 3
    ready = {"ready": True, "port": mock.port, "base_url": mock.base_url, "ca": mock.ca_file,
             "telemetry_url": mock.telemetry_url}
    sys.stdout.write(json.dumps(ready) + "\n")
    sys.stdout.flush()
    if args.control:
        _control_loop(mock)
    else:
        sys.stderr.write("Mock cloud service at %s\nTrust its CA with: export CURL_CA_BUNDLE=%s\n"
                         "Publish a newer build: %s publish --state %s \"Velm Quorvane 2024\"\n"
                         "Press Ctrl-C to stop.\n" % (mock.base_url, mock.ca_file, sys.argv[0], state))
        try:
            threading.Event().wait()
        except KeyboardInterrupt:
            pass
    mock.stop()
    return 0


if __name__ == "__main__":
    code = main(sys.argv[1:])
    sys.stdout.flush()
    os._exit(code)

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

A trailing "/" after each call path is accepted. Accounts and the catalogue come from
JSON files (accounts.json and catalogue.json beside this script by default). Catalogue
entries are served as written, except:
  * "{base}" in any text becomes "https://127.0.0.1:<port>";
  * an object of texts by language ({"en": ..., "de": ...}) becomes the text of the
    requested language, else English;
  * "icon": "<path>" fills "icon_url" with the served file;
  * "mac_file": "<path>" fills "mac_url", "mac_md5" and "mac_size" from the served file
    unless the entry gives them.
Files that the catalogue names and that are missing are generated in the state folder:
installers as small zip archives holding an application bundle, icons as PNG images,
release notes as HTML pages. Generation is deterministic, so sizes and MD5 sums stay the
same from run to run.

Every request is recorded. Faults can be set per route ("login", "logout", "products",
"files"): {"kind": "status", "status": 429} answers that status with a JSON error body;
"reply" answers "status" with "body" (any JSON) as it is; "content_type" answers the
normal reply as text/html; "stall" keeps the connection open without a reply; "cut"
sends half of the normal body and closes; "close" closes without a reply. "times": n
limits a fault to n requests.

Usage:
  velm_mock_cloud.py [--port 8443] [--state DIR]        serve until interrupted
  velm_mock_cloud.py --control [...]                    serve, driven by JSON lines on
                                                        stdin/stdout (tests)
The first output line is JSON: {"ready": true, "port", "base_url", "ca"}. Clients trust
the test CA through CURL_CA_BUNDLE=<ca>.
"""

import argparse
import base64
import hashlib
import json
import os
import secrets
import struct
import sys
import tempfile
import threading
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "TestHttpServer"))
import velm_test_http_server as base_server  # noqa: E402

API_VERSION = 1
ROUTES = ("login", "logout", "products")
FIXED_ZIP_TIME = (2024, 1, 1, 0, 0, 0)


# -- generated files ----------------------------------------------------------


def _png(width, height, rgb):
    """A solid-colour RGB PNG."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    row = b"\x00" + bytes(rgb) * width
    raw = row * height
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def _colour(name):
    digest = hashlib.md5(name.encode("utf-8")).digest()
    return digest[0], digest[1], digest[2]


def _installer_zip(product_name, version):
    """A zip holding "<name>.app" with an Info.plist and an executable that exits 0."""
    import io
    buffer = io.BytesIO()
    app = product_name + ".app/Contents/"
    plist = ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
             "\t<key>CFBundleExecutable</key>\n\t<string>%s</string>\n"
             "\t<key>CFBundleName</key>\n\t<string>%s</string>\n"
             "\t<key>CFBundleShortVersionString</key>\n\t<string>%s</string>\n"
             "</dict>\n</plist>\n") % (product_name, product_name, version)
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        info = zipfile.ZipInfo(app + "Info.plist", FIXED_ZIP_TIME)
        info.external_attr = 0o644 << 16
        archive.writestr(info, plist)
        info = zipfile.ZipInfo(app + "MacOS/" + product_name, FIXED_ZIP_TIME)
        info.external_attr = 0o755 << 16
        archive.writestr(info, "#!/bin/sh\n# Stand-in installer of %s %s\nexit 0\n" % (product_name, version))
    return buffer.getvalue()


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


def _write_if_missing(root, relative, data):
    target = os.path.join(root, relative)
    if os.path.exists(target):
        return
    os.makedirs(os.path.dirname(target), exist_ok=True)
    temporary = target + ".part"
    with open(temporary, "wb") as f:
        f.write(data)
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
    def __init__(self, state_dir, catalogue, accounts, base_path="/api", port=0):
        self.state_dir = state_dir
        self.files_dir = os.path.join(state_dir, "files")
        os.makedirs(self.files_dir, exist_ok=True)
        certs = base_server.make_certs(os.path.join(state_dir, "certs"))
        self.ca_file = certs["ca"]
        self.base_path = base_path.rstrip("/")
        self._lock = threading.Lock()
        self._sessions = {}  # token -> account
        self._faults = {}    # route -> [fault, times left or None]
        self._accounts = []
        self._catalogue = {"products": []}
        self.server = base_server.TestHttpServer(certs["server_cert"], certs["server_key"], port)
        self.port = self.server.port
        self.origin = "https://127.0.0.1:%d" % self.port
        self.base_url = self.origin + self.base_path
        self.set_accounts(accounts)
        self.set_catalogue(catalogue)
        for route, method in (("login", "POST"), ("logout", "POST"), ("products", "GET")):
            handler = self._handler(route)
            for path in ("%s/%s" % (self.base_path, route), "%s/%s/" % (self.base_path, route)):
                self.server.add_route(method, path, handler)

    # -- configuration --

    def start(self):
        self.server.start()
        return self

    def stop(self):
        self.server.stop()

    def set_accounts(self, accounts):
        with self._lock:
            self._accounts = list(accounts.get("accounts", []))
            self._sessions = {}

    def set_catalogue(self, catalogue):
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
        if route not in ROUTES + ("files",):
            raise ValueError("unknown route %r" % route)
        with self._lock:
            times = fault.get("times")
            self._faults[route] = [fault, int(times) if times else None]

    def clear_faults(self):
        with self._lock:
            self._faults = {}

    # -- files --

    def _prepare_files(self, entry):
        name = _text(entry.get("name", ""), "en") or "Product"
        version = entry.get("version", "")
        icon = _safe_relative(entry.get("icon"))
        if icon:
            _write_if_missing(self.files_dir, icon, _png(64, 64, _colour(name)))
        mac_file = _safe_relative(entry.get("mac_file"))
        if mac_file:
            _write_if_missing(self.files_dir, mac_file, _installer_zip(name, version))
        for key in ("product_url", "tutorial_url"):
            url = entry.get(key)
            prefix = "{base}/files/"
            if isinstance(url, str) and url.startswith(prefix):
                relative = _safe_relative(url[len(prefix):].split("#")[0].split("?")[0])
                if relative and relative.endswith(".html"):
                    _write_if_missing(self.files_dir, relative, _notes_html(entry).encode("utf-8"))

    def _route_files(self):
        handler = self._handler("files")
        for folder, _, names in os.walk(self.files_dir):
            for name in names:
                if name.endswith(".part"):
                    continue
                relative = os.path.relpath(os.path.join(folder, name), self.files_dir).replace(os.sep, "/")
                self.server.add_route("GET", "/files/" + relative, handler)

    def _file_reply(self, request):
        relative = _safe_relative(request.path[len("/files/"):])
        path = os.path.join(self.files_dir, relative) if relative else None
        if not path or not os.path.isfile(path):
            return {"status": 404, "body": "not found\n"}
        kind = {"png": "image/png", "zip": "application/zip", "html": "text/html; charset=utf-8"}.get(
            path.rsplit(".", 1)[-1], "application/octet-stream")
        return {"status": 200, "headers": [["Content-Type", kind]], "body_file": path}

    # -- requests --

    def _handler(self, route):
        def handle(request):
            fault = self._take_fault(route)
            if route == "files":
                normal = self._file_reply(request)
            else:
                normal = getattr(self, "_" + route)(request)
            return self._apply_fault(fault, normal) if fault else normal
        return handle

    def _take_fault(self, route):
        with self._lock:
            slot = self._faults.get(route)
            if not slot:
                return None
            fault, left = slot
            if left is not None:
                left -= 1
                if left <= 0:
                    del self._faults[route]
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
            body = fault.get("body", {})
            text = body if isinstance(body, str) else json.dumps(body)
            content_type = fault.get("content_type", "application/json")
            return {"status": int(fault.get("status", 200)), "headers": [["Content-Type", content_type]],
                    "body": text}
        if kind == "content_type":
            reply = dict(normal)
            reply["headers"] = [[k, v] for k, v in normal.get("headers", []) if k.lower() != "content-type"]
            reply["headers"].append(["Content-Type", "text/html; charset=utf-8"])
            return reply
        if kind == "stall":
            return {"action": "hang"}
        if kind == "close":
            return {"action": "close"}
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
            account = next((a for a in self._accounts
                            if a.get("email", "").lower() == body["email"].lower()), None)
            if account is None or not secrets.compare_digest(
                    str(account.get("password", "")).encode("utf-8"), body["passwd"].encode("utf-8")):
                return _error(401, "unknown account or wrong password")
            token = secrets.token_hex(16)
            self._sessions[token] = account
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
            if self._sessions.pop(body["session"], None) is None:
                return _error(401, "unknown session")
        return _json_reply(200, {"api_version": API_VERSION})

    def _products(self, request):
        body = self._request_json(request, False)
        if body is None or not isinstance(body.get("language"), str) or not body["language"]:
            return _error(400, "malformed request")
        session, auth = body.get("session", ""), body.get("auth", "")
        with self._lock:
            known = session in self._sessions or (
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
    })


def _load_json(path):
    with open(path, "r", encoding="utf-8") as f:
        return json.load(f)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--port", type=int, default=None,
                        help="port on 127.0.0.1 (default 8443; a free one with --control)")
    parser.add_argument("--state", help="folder for the test CA and generated files "
                        "(default: a new temporary folder)")
    parser.add_argument("--catalogue", default=os.path.join(HERE, "catalogue.json"))
    parser.add_argument("--accounts", default=os.path.join(HERE, "accounts.json"))
    parser.add_argument("--base-path", default="/api")
    parser.add_argument("--control", action="store_true",
                        help="take JSON commands on stdin, answer on stdout; EOF stops")
    args = parser.parse_args(argv)

    state = args.state or tempfile.mkdtemp(prefix="velm-mock-cloud-")
    port = args.port if args.port is not None else (0 if args.control else 8443)
    mock = MockCloud(state, _load_json(args.catalogue), _load_json(args.accounts), args.base_path, port).start()
    ready = {"ready": True, "port": mock.port, "base_url": mock.base_url, "ca": mock.ca_file}
    sys.stdout.write(json.dumps(ready) + "\n")
    sys.stdout.flush()
    if args.control:
        _control_loop(mock)
    else:
        sys.stderr.write("Mock cloud service at %s\nTrust its CA with: export CURL_CA_BUNDLE=%s\n"
                         "Press Ctrl-C to stop.\n" % (mock.base_url, mock.ca_file))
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

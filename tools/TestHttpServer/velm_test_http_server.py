#!/usr/bin/env python3
"""Scriptable HTTP(S) server on 127.0.0.1 for tests and local mocks.

Two ways to use it (README.md has the full reference):

* As a program driven over stdin/stdout (what the C++ harness does): it prints one
  JSON line {"ready": true, "port": N, "scheme": "http"} and then answers one JSON
  command line with one JSON reply line. EOF on stdin or {"cmd": "quit"} stops it.
* As a module: TestHttpServer(...).start(), add_route(), requests(), stop().
  Routes may be Python callables, which is how mocks of real services are built.

Subcommand "make-certs DIR" writes a throw-away test CA and server certificates
made with the openssl command-line tool.
"""

import argparse
import base64
import http
import json
import os
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time

MAX_HEADER_BYTES = 64 * 1024
MAX_HEADER_LINES = 200
MAX_BODY_BYTES = 1024 * 1024 * 1024
SEND_CHUNK = 1024 * 1024


class RequestError(Exception):
    """A request that cannot be read; the connection is closed."""


class Request:
    """One request as it arrived: every header line in order, names as sent."""

    def __init__(self, method, target, version, headers, body, tls, connection_id):
        self.method = method
        self.target = target
        self.version = version
        self.headers = headers  # list of (name, value)
        self.body = body  # bytes
        self.tls = tls
        self.connection_id = connection_id
        path, _, query = target.partition("?")
        self.path = path
        self.query = query

    def header(self, name, default=None):
        lower = name.lower()
        for key, value in self.headers:
            if key.lower() == lower:
                return value
        return default

    def to_json(self):
        return {
            "method": self.method,
            "target": self.target,
            "path": self.path,
            "query": self.query,
            "version": self.version,
            "headers": [[k, v] for k, v in self.headers],
            "body_base64": base64.b64encode(self.body).decode("ascii"),
            "tls": self.tls,
            "connection": self.connection_id,
        }


def _reply_body_source(reply):
    """Returns (length or None, iterator of byte chunks) for a reply description."""
    if "body_file" in reply:
        path = reply["body_file"]
        size = os.path.getsize(path)

        def from_file():
            with open(path, "rb") as f:
                while True:
                    chunk = f.read(SEND_CHUNK)
                    if not chunk:
                        return
                    yield chunk

        return size, from_file(), path
    if "body_size" in reply:
        size = int(reply["body_size"])
        pattern = reply.get("body_pattern", "0123456789abcdef").encode("utf-8") or b"\0"
        # One pattern longer than a chunk, so that a chunk can start at any phase of it.
        block = pattern * (SEND_CHUNK // len(pattern) + 2)

        def repeated():
            left = size
            offset = 0
            while left > 0:
                # Keep the pattern continuous across chunks, whatever its length.
                start = offset % len(pattern)
                chunk = block[start:start + min(left, SEND_CHUNK)]
                yield chunk
                left -= len(chunk)
                offset += len(chunk)

        return size, repeated(), None
    if "body_base64" in reply:
        body = base64.b64decode(reply["body_base64"])
    else:
        body = reply.get("body", "")
        body = body.encode("utf-8") if isinstance(body, str) else bytes(body)
    return len(body), iter([body] if body else []), None


class TestHttpServer:
    """A threaded HTTP/1.1 server on 127.0.0.1 with scripted routes.

    Routes map (method, path) to a reply: a dict (see README.md) or a callable
    taking a Request and returning such a dict. Method "*" matches any method.
    A route added with "times": n answers n requests and is then removed, so a
    sequence of answers can be queued for one path.
    """

    def __init__(self, certfile=None, keyfile=None, port=0):
        self._routes = []  # list of [method, path, reply, times_left]
        self._requests = []
        self._lock = threading.Condition()
        self._stopping = threading.Event()
        self._connection_counter = 0
        self._open_sockets = set()
        self._ssl_context = None
        if certfile:
            ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            ctx.load_cert_chain(certfile, keyfile)
            self._ssl_context = ctx
        outer = self

        class Handler(socketserver.BaseRequestHandler):
            def handle(self):
                outer._handle_connection(self.request)

        class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
            daemon_threads = True
            allow_reuse_address = True
            request_queue_size = 64

        self._server = Server(("127.0.0.1", port), Handler)
        self.port = self._server.server_address[1]
        self.scheme = "https" if self._ssl_context else "http"
        self._thread = None

    # -- public interface ---------------------------------------------------

    def start(self):
        self._thread = threading.Thread(target=self._server.serve_forever, args=(0.05,), daemon=True)
        self._thread.start()
        return self

    def stop(self):
        self._stopping.set()
        with self._lock:
            self._lock.notify_all()
            sockets = list(self._open_sockets)
        for sock in sockets:
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        self._server.shutdown()
        self._server.server_close()

    def url(self, path="/"):
        return "%s://127.0.0.1:%d%s" % (self.scheme, self.port, path)

    def add_route(self, method, path, reply, times=None):
        with self._lock:
            if times is None:
                self._routes = [r for r in self._routes
                                if not (r[0] == method and r[1] == path and r[3] is None)]
            self._routes.append([method, path, reply, times])

    def clear_routes(self):
        with self._lock:
            self._routes = []

    def requests(self):
        with self._lock:
            return list(self._requests)

    def clear_requests(self):
        with self._lock:
            self._requests = []

    def wait_requests(self, count, timeout):
        deadline = time.monotonic() + timeout
        with self._lock:
            while len(self._requests) < count:
                left = deadline - time.monotonic()
                if left <= 0 or self._stopping.is_set():
                    return False
                self._lock.wait(left)
            return True

    # -- connection handling ------------------------------------------------

    def _find_route(self, request):
        with self._lock:
            matches = [r for r in self._routes
                       if r[1] == request.path and r[0] in ("*", request.method)]
            # Counted routes answer first, in the order they were added.
            for route in matches:
                if route[3] is not None:
                    route[3] -= 1
                    if route[3] <= 0:
                        self._routes.remove(route)
                    return route[2]
            if matches:
                return matches[0][2]
        return {"status": 404, "body": "no route for %s %s\n" % (request.method, request.path)}

    def _handle_connection(self, sock):
        raw = sock
        with self._lock:
            self._connection_counter += 1
            connection_id = self._connection_counter
            self._open_sockets.add(raw)
        try:
            if self._ssl_context:
                sock.settimeout(30)
                try:
                    sock = self._ssl_context.wrap_socket(sock, server_side=True)
                except (ssl.SSLError, OSError):
                    return  # the client refused our certificate, or went away
                with self._lock:
                    self._open_sockets.add(sock)
            sock.settimeout(None)
            reader = sock.makefile("rb")
            while not self._stopping.is_set():
                try:
                    request = self._read_request(sock, reader, connection_id)
                except (RequestError, OSError, ValueError):
                    return
                if request is None:
                    return
                with self._lock:
                    self._requests.append(request)
                    self._lock.notify_all()
                reply = self._find_route(request)
                if callable(reply):
                    reply = reply(request)
                try:
                    keep_open = self._send_reply(sock, request, reply)
                except OSError:
                    return
                if not keep_open:
                    return
        finally:
            with self._lock:
                self._open_sockets.discard(raw)
                self._open_sockets.discard(sock)
            try:
                sock.close()
            except OSError:
                pass

    def _read_request(self, sock, reader, connection_id):
        total = 0
        line = reader.readline(MAX_HEADER_BYTES + 1)
        while line in (b"\r\n", b"\n"):  # tolerate blank lines between requests
            line = reader.readline(MAX_HEADER_BYTES + 1)
        if not line:
            return None
        total += len(line)
        parts = line.decode("latin-1").rstrip("\r\n").split(" ")
        if len(parts) != 3:
            raise RequestError("bad request line")
        method, target, version = parts
        headers = []
        while True:
            line = reader.readline(MAX_HEADER_BYTES + 1)
            total += len(line)
            if not line or total > MAX_HEADER_BYTES or len(headers) > MAX_HEADER_LINES:
                raise RequestError("header block too large or cut")
            if line in (b"\r\n", b"\n"):
                break
            text = line.decode("utf-8", "replace").rstrip("\r\n")
            name, sep, value = text.partition(":")
            if not sep:
                raise RequestError("bad header line")
            headers.append((name, value.strip(" \t")))
        request = Request(method, target, version, headers, b"", self._ssl_context is not None,
                          connection_id)
        if (request.header("Expect") or "").lower() == "100-continue":
            sock.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
        if (request.header("Transfer-Encoding") or "").lower() == "chunked":
            request.body = self._read_chunked(reader)
        else:
            length = int(request.header("Content-Length") or "0")
            if length < 0 or length > MAX_BODY_BYTES:
                raise RequestError("bad body length")
            body = reader.read(length) if length else b""
            if len(body) != length:
                raise RequestError("body cut")
            request.body = body
        return request

    @staticmethod
    def _read_chunked(reader):
        body = bytearray()
        while True:
            size_line = reader.readline(1024)
            if not size_line:
                raise RequestError("chunked body cut")
            size = int(size_line.split(b";")[0].strip(), 16)
            if size == 0:
                while reader.readline(MAX_HEADER_BYTES) not in (b"\r\n", b"\n", b""):
                    pass
                return bytes(body)
            if len(body) + size > MAX_BODY_BYTES:
                raise RequestError("chunked body too large")
            body += reader.read(size)
            reader.readline(16)

    def _wait_or_stop(self, seconds):
        """Sleeps; returns False when the server stops meanwhile."""
        return not self._stopping.wait(seconds) if seconds > 0 else not self._stopping.is_set()

    def _send_reply(self, sock, request, reply):
        """Sends one reply; returns whether the connection may serve another request."""
        action = reply.get("action", "reply")
        if reply.get("delay", 0) and not self._wait_or_stop(float(reply["delay"])):
            return False
        if action == "close":
            return False
        if action == "hang":
            self._stopping.wait()
            return False
        if action == "raw":
            raw = (base64.b64decode(reply["raw_base64"]) if "raw_base64" in reply
                   else reply.get("raw", "").encode("utf-8"))
            sock.sendall(raw)
            return False

        status = int(reply.get("status", 200))
        reason = reply.get("reason")
        if reason is None:
            try:
                reason = http.HTTPStatus(status).phrase
            except ValueError:
                reason = "Status"
        length, chunks, path = _reply_body_source(reply)
        headers = [(str(k), str(v)) for k, v in reply.get("headers", [])]
        names = {k.lower() for k, _ in headers}
        keep_open = request.version == "HTTP/1.1" and \
            (request.header("Connection") or "").lower() != "close"
        if "connection" in names:
            keep_open = keep_open and dict((k.lower(), v) for k, v in headers)["connection"].lower() \
                != "close"
        if "content-length" not in names:
            if reply.get("content_length", True):
                headers.append(("Content-Length", str(length)))
            else:
                keep_open = False
        if not keep_open and "connection" not in names:
            headers.append(("Connection", "close"))
        head = "HTTP/1.1 %d %s\r\n" % (status, reason)
        head += "".join("%s: %s\r\n" % (k, v) for k, v in headers) + "\r\n"
        sock.sendall(head.encode("utf-8"))
        if request.method == "HEAD":
            return keep_open

        trickle = int(reply.get("trickle_bytes", 0))
        interval = float(reply.get("trickle_interval", 0))
        if trickle > 0:
            for chunk in chunks:
                for i in range(0, len(chunk), trickle):
                    sock.sendall(chunk[i:i + trickle])
                    if not self._wait_or_stop(interval):
                        return False
        elif path is not None and not isinstance(sock, ssl.SSLSocket):
            with open(path, "rb") as f:
                sock.sendfile(f)
        else:
            for chunk in chunks:
                sock.sendall(chunk)
        return keep_open


# -- control over stdin/stdout ----------------------------------------------


def serve_commands(server, commands=None):
    """Answers JSON command lines on stdin with JSON lines on stdout until EOF or "quit".

    The request log commands of the protocol work on server (a TestHttpServer);
    commands maps further command names to handler(command, answer), which may add
    fields to the answer and raises ValueError, KeyError or TypeError on a bad command.
    """
    out = sys.stdout
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        answer = {"ok": True}
        try:
            command = json.loads(line)
            name = command.get("cmd")
            if commands and name in commands:
                commands[name](command, answer)
            elif name == "requests":
                answer["requests"] = [r.to_json() for r in server.requests()]
            elif name == "clear_requests":
                server.clear_requests()
            elif name == "wait_requests":
                answer["ok"] = server.wait_requests(int(command.get("count", 1)),
                                                    float(command.get("timeout", 10)))
            elif name == "quit":
                out.write(json.dumps(answer) + "\n")
                out.flush()
                break
            else:
                answer = {"ok": False, "error": "unknown command %r" % name}
        except (ValueError, KeyError, TypeError) as error:
            answer = {"ok": False, "error": str(error)}
        out.write(json.dumps(answer) + "\n")
        out.flush()


def _control_loop(server):
    out = sys.stdout
    out.write(json.dumps({"ready": True, "port": server.port, "scheme": server.scheme}) + "\n")
    out.flush()

    def route(command, _answer):
        server.add_route(command.get("method", "*"), command["path"], dict(command.get("reply", {})),
                         command.get("times"))

    serve_commands(server, {"route": route, "clear_routes": lambda _command, _answer: server.clear_routes()})
    server.stop()


# -- test certificates ------------------------------------------------------


def _openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE)


def make_certs(directory):
    """Writes a test CA and certificates into directory; returns their paths."""
    os.makedirs(directory, exist_ok=True)
    p = lambda name: os.path.join(directory, name)
    curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    _openssl("req", "-x509", *curve, "-keyout", p("ca.key"), "-out", p("ca.pem"),
             "-days", "2", "-subj", "/CN=Velm Test CA",
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign")

    def issue(name, alt_names):
        _openssl("req", "-new", *curve, "-keyout", p(name + ".key"), "-out", p(name + ".csr"),
                 "-subj", "/CN=" + alt_names[0].split(":", 1)[1])
        with open(p(name + ".ext"), "w") as f:
            f.write("basicConstraints=CA:FALSE\n"
                    "keyUsage=critical,digitalSignature,keyEncipherment\n"
                    "extendedKeyUsage=serverAuth\n"
                    "subjectKeyIdentifier=hash\n"
                    "authorityKeyIdentifier=keyid\n"
                    "subjectAltName=" + ",".join(alt_names) + "\n")
        _openssl("x509", "-req", "-in", p(name + ".csr"), "-CA", p("ca.pem"), "-CAkey", p("ca.key"),
                 "-CAcreateserial", "-days", "2", "-sha256", "-extfile", p(name + ".ext"),
                 "-out", p(name + ".pem"))

    issue("server", ["IP:127.0.0.1", "DNS:localhost"])
    issue("other", ["DNS:other-host.example"])

    # For 127.0.0.1, issued by the CA, valid only at other dates: with `openssl ca`, which
    # takes a start and an end date.
    with open(p("ca.cnf"), "w") as f:
        f.write("[ca]\ndefault_ca = test\n[test]\n"
                "database = " + p("index.txt") + "\nnew_certs_dir = " + directory + "\n"
                "serial = " + p("serial.txt") + "\ndefault_md = sha256\npolicy = any\n"
                "copy_extensions = copy\nunique_subject = no\n[any]\ncommonName = supplied\n")
    open(p("index.txt"), "w").close()
    with open(p("serial.txt"), "w") as f:
        f.write("1000\n")

    def dated(name, start, end):
        _openssl("req", "-new", *curve, "-keyout", p(name + ".key"), "-out", p(name + ".csr"),
                 "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1")
        _openssl("ca", "-batch", "-config", p("ca.cnf"), "-cert", p("ca.pem"), "-keyfile", p("ca.key"),
                 "-in", p(name + ".csr"), "-out", p(name + ".pem"), "-notext",
                 "-startdate", start, "-enddate", end)

    dated("expired", "20200101000000Z", "20200102000000Z")
    dated("future", "20990101000000Z", "20990102000000Z")
    _openssl("req", "-x509", *curve, "-keyout", p("selfsigned.key"), "-out", p("selfsigned.pem"),
             "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1")
    return {
        "ca": p("ca.pem"),
        "server_cert": p("server.pem"), "server_key": p("server.key"),
        "other_cert": p("other.pem"), "other_key": p("other.key"),
        "selfsigned_cert": p("selfsigned.pem"), "selfsigned_key": p("selfsigned.key"),
        "expired_cert": p("expired.pem"), "expired_key": p("expired.key"),
        "future_cert": p("future.pem"), "future_key": p("future.key"),
    }


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = parser.add_subparsers(dest="command")
    serve = sub.add_parser("serve", help="serve, controlled over stdin/stdout (default)")
    serve.add_argument("--cert", help="PEM certificate chain: serve TLS")
    serve.add_argument("--key", help="PEM private key of --cert")
    serve.add_argument("--port", type=int, default=0, help="port (default: a free one)")
    certs = sub.add_parser("make-certs", help="write a test CA and certificates")
    certs.add_argument("dir")
    args = parser.parse_args(argv if argv and argv[0] in ("serve", "make-certs") else
                             ["serve", *argv])
    if args.command == "make-certs":
        try:
            paths = make_certs(args.dir)
        except subprocess.CalledProcessError as error:
            sys.stderr.write(error.stderr.decode("utf-8", "replace"))
            print(json.dumps({"ok": False, "error": "openssl failed"}))
            return 1
        print(json.dumps(dict(paths, ok=True)))
        return 0
    server = TestHttpServer(args.cert, args.key, args.port).start()
    _control_loop(server)
    return 0


if __name__ == "__main__":
    code = main(sys.argv[1:])
    sys.stdout.flush()
    # Connection threads that still run are daemons; leave without joining them.
    os._exit(code)

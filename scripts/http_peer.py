#!/usr/bin/python3
"""Scripted HTTP/1.1 server on loopback, a peer for the HTTP client's interop tests.

    scripts/http_peer.py --port <port or 0> --record <file> [--user U --password P]
                         [--save DIR] [--tls PEM] [--status CODE] [--early]

Prints "http_peer listening on 127.0.0.1 port <n>" once it accepts connections. Every request
is answered as its query asks, and appended to the record file as one line of tab-separated
name=value items: conn (connection number), method, path, version, h.<field name in lower case>
for each header field, transfer (chunked, length or none), chunks (the chunk sizes), length and
sha256 of the body, auth (ok, missing or bad), nonce and nc of a Digest answer, status sent.

--save DIR writes each request's body to DIR/<last segment of its path>; --tls PEM serves HTTPS
with the certificate and key in PEM; --status CODE is the answer when the query names none;
--early answers right after the head, without reading the body, and closes.

Query parameters (any path, combined freely):
    auth=basic|digest   demand credentials (Digest: MD5, qop=auth, a new nonce per challenge,
                        its counts must grow);
                        a refusal is a 401 with a body of authbody=<n> bytes (default 0)
    redirect=<code>     answer with that code; to=<location> sets the Location field
    status=<code>       answer with that code (default 200)
    body=<n>            a body of n bytes, byte i being i % 251
    chunked=1           send the body in chunks of chunk=<n> bytes (default 1000)
    version=1.0         answer HTTP/1.0 without Content-Length and close: the body ends there
    close=1             HTTP/1.1 with "Connection: close" and no Content-Length, likewise
    closeafter=1        "Connection: close" beside the body's length, then close
                        (version, close and closeafter apply to a refusing 401 as well)
    delay=<ms>          wait before answering
    fields=<n>          n more header fields of 60 bytes each (a large head)
"""
import argparse
import base64
import hashlib
import http.server
import os
import socketserver
import sys
import threading
import time
import urllib.parse

REALM = "hublio"
STATUS_TEXT = {200: "OK", 201: "Created", 204: "No Content", 301: "Moved Permanently", 302: "Found",
               307: "Temporary Redirect", 308: "Permanent Redirect", 400: "Bad Request", 401: "Unauthorized",
               403: "Forbidden", 404: "Not Found", 406: "Not Acceptable", 418: "I'm a teapot",
               500: "Internal Server Error", 503: "Service Unavailable"}


def pattern(n):
    return bytes(i % 251 for i in range(n))


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


def digest_params(value):
    """Name/value pairs of a Digest field (quoted or bare values, comma separated)."""
    out = {}
    rest = value.strip()
    while rest:
        name, eq, rest = rest.partition("=")
        if not eq:
            break
        name = name.strip(" ,")
        rest = rest.lstrip()
        if rest.startswith('"'):
            end = rest.find('"', 1)
            out[name] = rest[1:end]
            rest = rest[end + 1:]
        else:
            val, _, rest = rest.partition(",")
            out[name] = val.strip()
        rest = rest.lstrip(" ,")
    return out


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, record, user, password, save=None, tls=None, status=200, early=False):
        super().__init__(address, Handler)
        self.save = save
        self.status = status
        self.early = early
        if tls:
            import ssl
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(tls)
            self.socket = context.wrap_socket(self.socket, server_side=True)
        self.record_file = open(record, "a", encoding="utf-8")
        self.lock = threading.Lock()
        self.user = user
        self.password = password
        self.connections = 0
        self.opaque = hashlib.md5(os.urandom(8)).hexdigest()
        self.nonces = {}  # every nonce issued: the last nonce count used with it

    def record(self, entry):
        with self.lock:
            items = []
            for name, value in entry.items():
                if name == "headers":
                    items += ["h.%s=%s" % (k.lower(), v) for k, v in value]
                elif name == "chunks":
                    items.append("chunks=" + ",".join(str(c) for c in value))
                else:
                    items.append("%s=%s" % (name, value))
            self.record_file.write("\t".join(items) + "\n")
            self.record_file.flush()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        super().setup()
        with self.server.lock:
            self.server.connections += 1
            self.conn = self.server.connections

    def log_message(self, *args):
        pass

    def read_body(self, entry):
        sha = hashlib.sha256()
        length = 0
        saved = None
        if self.server.save:
            name = os.path.basename(urllib.parse.urlsplit(self.path).path) or "body"
            saved = open(os.path.join(self.server.save, name), "wb")
            entry["saved"] = name
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            entry["transfer"] = "chunked"
            entry["chunks"] = []
            while True:
                line = self.rfile.readline(1024)
                if not line.endswith(b"\r\n"):
                    raise ValueError("chunk size line without CR LF: %r" % line)
                size = int(line.split(b";")[0], 16)
                entry["chunks"].append(size)
                if size == 0:
                    break
                data = self.rfile.read(size)
                if len(data) != size or self.rfile.read(2) != b"\r\n":
                    raise ValueError("chunk data cut short")
                if saved:
                    saved.write(data)
                sha.update(data)
                length += size
            while self.rfile.readline(1024) not in (b"\r\n", b""):
                pass
        elif self.headers.get("Content-Length") is not None:
            entry["transfer"] = "length"
            left = int(self.headers["Content-Length"])
            while left:
                data = self.rfile.read(min(left, 1 << 16))
                if not data:
                    raise ValueError("body cut short")
                if saved:
                    saved.write(data)
                sha.update(data)
                length += len(data)
                left -= len(data)
        else:
            entry["transfer"] = "none"
        if saved:
            saved.close()
        entry["length"] = length
        entry["sha256"] = sha.hexdigest()

    def check_auth(self, scheme):
        """"ok", "missing" or "bad"; Digest also records nonce and nonce count."""
        value = self.headers.get("Authorization")
        if value is None:
            return "missing"
        kind, _, rest = value.partition(" ")
        if scheme == "basic":
            want = base64.b64encode(("%s:%s" % (self.server.user, self.server.password)).encode()).decode()
            return "ok" if kind == "Basic" and rest == want else "bad"
        if kind != "Digest":
            return "bad"
        p = digest_params(rest)
        self.entry["nonce"] = p.get("nonce")
        self.entry["nc"] = p.get("nc")
        ha1 = md5("%s:%s:%s" % (self.server.user, REALM, self.server.password))
        ha2 = md5("%s:%s" % (self.command, p.get("uri", "")))
        want = md5("%s:%s:%s:%s:%s:%s" % (ha1, p.get("nonce"), p.get("nc"), p.get("cnonce"), p.get("qop"), ha2))
        with self.server.lock:
            try:
                nc = int(p.get("nc", "0"), 16)
            except ValueError:
                nc = 0
            fresh = nc > self.server.nonces.get(p.get("nonce"), nc)
            good = (p.get("username") == self.server.user and p.get("realm") == REALM
                    and p.get("opaque") == self.server.opaque
                    and p.get("uri") == self.path and p.get("qop") == "auth" and p.get("response") == want)
            if good and fresh:
                self.server.nonces[p.get("nonce")] = nc
        return "ok" if good and fresh else "bad"

    def answer(self, code, fields, body, query):
        version = query.get("version", "1.1")
        until_close = version == "1.0" or query.get("close") == "1"
        chunked = query.get("chunked") == "1" and not until_close and self.command != "HEAD"
        head = ["HTTP/%s %d %s" % (version, code, STATUS_TEXT.get(code, "Other"))] + fields
        if until_close:
            if version != "1.0":
                head.append("Connection: close")
            self.close_connection = True
        elif chunked:
            head.append("Transfer-Encoding: chunked")
        else:
            head.append("Content-Length: %d" % len(body))
        if query.get("closeafter") == "1" and not until_close:
            head.append("Connection: close")
            self.close_connection = True
        if self.command == "HEAD":
            body = b""
        if chunked:
            step = int(query.get("chunk", "1000"))
            coded = b"".join(b"%x\r\n%s\r\n" % (len(body[i:i + step]), body[i:i + step])
                             for i in range(0, len(body), step)) + b"0\r\n\r\n"
        else:
            coded = body
        # Recorded before it is sent: the test reads the record once the client has the answer.
        self.entry["status"] = code
        self.server.record(self.entry)
        self.wfile.write(("\r\n".join(head) + "\r\n\r\n").encode() + coded)
        self.wfile.flush()

    def handle_any(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        self.entry = {"conn": self.conn, "method": self.command, "path": self.path,
                      "version": self.request_version, "headers": [[k, v] for k, v in self.headers.items()]}
        if self.server.early:
            self.close_connection = True
            query["close"] = "1"
            self.answer(int(query.get("status", self.server.status)), [], b"", query)
            return
        try:
            self.read_body(self.entry)
        except ValueError as e:
            self.entry["error"] = str(e)
            self.server.record(self.entry)
            self.close_connection = True
            return
        if "delay" in query:
            time.sleep(int(query["delay"]) / 1000.0)
        scheme = query.get("auth")
        if scheme:
            self.entry["auth"] = self.check_auth(scheme)
            if self.entry["auth"] != "ok":
                if scheme == "basic":
                    challenge = 'Basic realm="%s"' % REALM
                else:
                    nonce = base64.b64encode(os.urandom(12)).decode()
                    with self.server.lock:
                        self.server.nonces[nonce] = 0
                    challenge = ('Digest realm="%s", qop="auth", nonce="%s", opaque="%s", algorithm=MD5'
                                 % (REALM, nonce, self.server.opaque))
                self.answer(401, ["WWW-Authenticate: " + challenge], pattern(int(query.get("authbody", "0"))),
                            query)
                return
        fields = ["X-Filler-%03d: %s" % (i, "f" * 45) for i in range(int(query.get("fields", "0")))]
        code = int(query.get("status", self.server.status))
        if "redirect" in query:
            code = int(query["redirect"])
            if "to" in query:
                fields.append("Location: " + query["to"])
        self.answer(code, fields, pattern(int(query.get("body", "0"))), query)

    do_GET = do_PUT = do_POST = do_HEAD = do_DELETE = do_OPTIONS = do_PATCH = handle_any


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--record", required=True)
    ap.add_argument("--user", default="user")
    ap.add_argument("--password", default="password")
    ap.add_argument("--save")
    ap.add_argument("--tls")
    ap.add_argument("--status", type=int, default=200)
    ap.add_argument("--early", action="store_true")
    args = ap.parse_args()
    server = Server(("127.0.0.1", args.port), args.record, args.user, args.password, args.save, args.tls,
                    args.status, args.early)
    print("http_peer listening on 127.0.0.1 port %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())

"""Headless Chromium's RTCPeerConnection as the far end of the media session tests, driven over
chromedriver's WebDriver HTTP interface and speaking the JSON lines of aiortc_peer.py: the
requests ready, offer, answer, offered, send, stats and close, and besides them
  {"op": "channel", "label": ...}  the next "offered" opens this data channel after answering;
  {"op": "dtmf", "tones": "123", "duration": 100, "gap": 70}   RTCDTMFSender.insertDTMF;
                                  every tone played comes back as {"ev": "tone", "tone": ...};
  {"op": "fresh"}                 the page is loaded anew (a new RTCPeerConnection, no channel, no
                                  request remembered), then {"ev": "ready"} as at the start: one
                                  browser serves the calls of a whole test program.
  {"op": "quiet", "seconds": N}   the page is left alone (no events read) for N seconds, then
                                  {"ev": "quiet"}: a measurement counts the call's work alone;
  {"op": "call", "expr": ...}     the page's expression, awaited: {"ev": "result", "value": ...};
                                  with "path" the value (base64) is written decoded to that file
                                  instead, and the event carries its "bytes".
With --script PATH that script is loaded into the page after every load, beside the page's own.
An "offer" with "video": true adds the fake camera at 640x360 (VP8 alone) to the offer; it runs at
Chromium's 20 pictures a second, or at --camera-fps.
An "offered" with "add": true adds its media sections to the offer taken before (a renegotiation:
both sections on transports of their own, the earlier kept), and its answer holds the new sections
only; with "stream": name, every section of the offer gets a=msid with that stream, so that
Chromium plays its tracks in sync (RFC 3550 sender reports) as one stream's.
An "offered" with "lumas": path appends the luma plane of every picture Chromium decodes to that
file as aiortc_peer.py does, at half the width and height.
The page is chromium_peer.html beside this script. Only loopback candidates stay in Chromium's
descriptions; with --echo every data channel message goes back on its channel.
Chromium, chromedriver and a fresh profile folder live as long as this script: every process
started under it (the crash handler Chromium detaches too) is ended and the folder removed when it
ends, on SIGTERM at any point too. A folder left by a script that was killed is removed by the next.
"""
import argparse
import base64
import ctypes
import json
import os
import pathlib
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request

HERE = pathlib.Path(__file__).resolve().parent
BROWSER_ARGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--allow-loopback-in-peer-connection", "--disable-features=WebRtcHideLocalIpsWithMdns",
    "--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream", "--disable-dev-shm-usage",
]


STOP_SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
PROFILE_PREFIX = "hublio-chromium-"
PR_SET_CHILD_SUBREAPER = 36


def say(obj):
    print(json.dumps(obj), flush=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriver:
    def __init__(self, profile, camera_fps):
        port = free_port()
        self.base = f"http://127.0.0.1:{port}"
        self.driver = subprocess.Popen(["/usr/bin/chromedriver", f"--port={port}"], stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        self.session = None
        deadline = time.monotonic() + 30
        while True:
            try:
                self.call("GET", "/status")
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)
        options = {"binary": "/usr/bin/chromium", "args": BROWSER_ARGS + [f"--user-data-dir={profile}"]}
        if camera_fps:
            options["args"] = [a if a != "--use-fake-device-for-media-stream" else f"{a}=fps={camera_fps}"
                               for a in options["args"]]
        caps = {"capabilities": {"alwaysMatch": {"goog:chromeOptions": options}}}
        self.session = "/session/" + self.call("POST", "/session", caps)["sessionId"]
        self.call("POST", self.session + "/timeouts", {"script": 30000})

    def call(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(self.base + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(req, timeout=60) as r:
            return json.loads(r.read())["value"]

    def run(self, script, *args):
        """Awaits script (an expression of the page) and returns its value."""
        wrapped = ("const done = arguments[arguments.length - 1];"
                   f"Promise.resolve().then(() => {script}).then(v => done({{ok: v === undefined ? null : v}}),"
                   " e => done({error: String(e)}));")
        got = self.call("POST", self.session + "/execute/async", {"script": wrapped, "args": list(args)})
        if "error" in got:
            raise RuntimeError(got["error"])
        return got["ok"]

    def quit(self):
        """Asks the browser to close; end_children ends whatever is left."""
        if not self.session:
            return
        req = urllib.request.Request(self.base + self.session, method="DELETE")
        self.session = None
        try:
            urllib.request.urlopen(req, timeout=10).close()
        except OSError:
            pass


def children():
    me = os.getpid()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # The parent follows the state, after the command name in parentheses (which may hold any text).
        if int(stat[stat.rindex(")") + 2:].split()[1]) == me:
            found.append(int(entry))
    return found


def end_children(grace):
    """SIGTERM to every child, SIGKILL to those still there after grace seconds, until none is
    left or twice grace has passed (this script is a subreaper: the browser's processes come to it
    when their parent goes)."""
    deadline = time.monotonic() + grace
    told = set()
    while True:
        while True:
            try:
                pid, _ = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:
                return
            if pid == 0:
                break
        late = time.monotonic() > deadline
        if time.monotonic() > deadline + grace:
            return
        for pid in children():
            if late or pid not in told:
                try:
                    os.kill(pid, signal.SIGKILL if late else signal.SIGTERM)
                except ProcessLookupError:
                    pass
                told.add(pid)
        time.sleep(0.05)


def remove_stale_profiles():
    """The folders of scripts that were killed (SIGKILL, as ctest's timeout sends, leaves no clean-up)."""
    for path in pathlib.Path(tempfile.gettempdir()).glob(PROFILE_PREFIX + "*-*"):
        pid = path.name[len(PROFILE_PREFIX):].split("-")[0]
        if not pid.isdigit():
            continue
        try:
            os.kill(int(pid), 0)
        except ProcessLookupError:
            shutil.rmtree(path, ignore_errors=True)
        except PermissionError:
            pass


def loopback_only(sdp):
    keep = []
    for line in sdp.split("\r\n"):
        if line.startswith("a=candidate:") and not line.split()[4].startswith("127."):
            continue
        keep.append(line)
    return "\r\n".join(keep)


def sections(sdp):
    """The session lines and each media section's lines."""
    head, media = [], []
    for line in sdp.split("\r\n"):
        if not line:
            continue
        if line.startswith("m="):
            media.append([line])
        elif media:
            media[-1].append(line)
        else:
            head.append(line)
    return head, media


TRANSPORT = ("a=ice-ufrag:", "a=ice-pwd:", "a=fingerprint:", "a=setup:", "a=ice-options:")


def own_transport(head, media):
    """Session-level transport attributes moved into each media section that lacks them."""
    carried = [line for line in head if line.startswith(TRANSPORT)]
    for m in media:
        m.extend(line for line in carried if not any(x.startswith(line.split(":")[0] + ":") for x in m))
    return [line for line in head if not line.startswith(TRANSPORT)], media


def with_stream(sdp, stream):
    head, media = sections(sdp)
    for m in media:
        kind = m[0][2:].split()[0]
        m[:] = [x for x in m if not x.startswith("a=msid:")] + [f"a=msid:{stream} {stream}-{kind}"]
    return "\r\n".join(head + [x for m in media for x in m]) + "\r\n"


def added_offer(before, sdp):
    """The offer before with the sections of sdp after its own, as a new version."""
    head, media = own_transport(*sections(before))
    for m in own_transport(*sections(sdp))[1]:
        # Each section's identification tag is its own within the offer.
        m[:] = [x if not x.startswith("a=mid:") else f"a=mid:{len(media)}" for x in m]
        media.append(m)
    for i, line in enumerate(head):
        if line.startswith("o="):
            f = line.split()
            f[2] = str(int(f[2]) + 1)
            head[i] = " ".join(f)
    return "\r\n".join(head + [x for m in media for x in m]) + "\r\n"


def last_sections(sdp, n):
    head, media = sections(sdp)
    return "\r\n".join(head + [x for m in media[-n:] for x in m]) + "\r\n"


def load(web, echo, script, state):
    if "lumas" in state:
        state["lumas"].close()
    state.clear()
    web.call("POST", web.session + "/url", {"url": (HERE / "chromium_peer.html").as_uri()})
    web.run("start(arguments[0])", echo)
    if script:
        web.run("new Promise((loaded, failed) => { const s = document.createElement('script'); s.src = arguments[0];"
                " s.onload = loaded; s.onerror = () => failed('no script at ' + arguments[0]); document.head.append(s); })",
                pathlib.Path(script).resolve().as_uri())
    say({"ev": "ready"})


def handle(web, req, state, echo, script):
    op = req["op"]
    if op == "fresh":
        # Events of the page left are dropped with it.
        web.run("pc && pc.close()")
        web.run("drain()")
        load(web, echo, script, state)
    elif op == "ready":
        say({"ev": "ready"})
    elif op == "channel":
        state["channel"] = req["label"]
    elif op == "offered":
        if req.get("lumas"):
            state["lumas"] = open(req["lumas"], "wb")
        if "channel" in state:
            req["channel"] = state["channel"]
        if req.get("stream"):
            req["sdp"] = with_stream(req["sdp"], req["stream"])
        added = len(sections(req["sdp"])[1])
        if req.get("add") and "offer" in state:
            req["sdp"] = added_offer(state["offer"], req["sdp"])
        state["offer"] = req["sdp"]
        answer = web.run("offered(arguments[0])", req)
        if req.get("add"):
            answer = last_sections(answer, added)
        say({"ev": "sdp", "type": "answer", "sdp": loopback_only(answer)})
    elif op == "offer":
        sdp = web.run("offer(arguments[0])", req)
        say({"ev": "sdp", "type": "offer", "sdp": loopback_only(sdp)})
    elif op == "answer":
        web.run("answer(arguments[0])", req["sdp"])
    elif op == "send":
        m = req["text"] if "text" in req else req["hex"]
        web.run("channels[arguments[0]].send(arguments[2] ? arguments[1] :"
                " new Uint8Array(arguments[1].match(/../g).map(h => parseInt(h, 16))))",
                req["label"], m, "text" in req)
    elif op == "dtmf":
        web.run("dtmf(arguments[0], arguments[1], arguments[2])", req["tones"], req.get("duration", 100),
                req.get("gap", 70))
    elif op == "stats":
        out = {"ev": "stats"}
        out.update(web.run("stats()"))
        say(out)
    elif op == "quiet":
        time.sleep(req["seconds"])
        say({"ev": "quiet"})
    elif op == "call":
        value = web.run(req["expr"])
        if "path" in req:
            data = base64.b64decode(value)
            with open(req["path"], "wb") as f:
                f.write(data)
            say({"ev": "result", "bytes": len(data)})
        else:
            say({"ev": "result", "value": value})
    elif op == "close":
        web.run("pc.close()")
        say({"ev": "closed"})
        return False
    return True


def serve(web, echo, script):
    state = {}
    load(web, echo, script, state)
    pending = b""
    while True:
        # Lines are split here: a buffered reader would hide a second line from select.
        readable, _, _ = select.select([sys.stdin], [], [], 0.05)
        for ev in web.run("drain()"):
            if ev.get("ev") == "luma" and "lumas" in state:
                state["lumas"].write(struct.pack("<III", ev["width"], ev["height"], ev["pitch"]) +
                                     base64.b64decode(ev["base64"]))
                state["lumas"].flush()
            else:
                say(ev)
        if not readable:
            continue
        chunk = os.read(sys.stdin.fileno(), 65536)
        if not chunk:  # the test is gone
            return
        pending += chunk
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            if not line.strip():
                continue
            try:
                if not handle(web, json.loads(line), state, echo, script):
                    return
            except Exception as e:  # the test reads the failure from the line
                say({"ev": "error", "what": f"{type(e).__name__}: {e}"})


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--echo", action="store_true")
    p.add_argument("--script")
    p.add_argument("--camera-fps", type=int)
    args = p.parse_args()

    def stop(*_):
        ignore_stop_signals()
        raise SystemExit(0)

    for s in STOP_SIGNALS:
        signal.signal(s, stop)
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    remove_stale_profiles()
    profile = tempfile.mkdtemp(prefix=f"{PROFILE_PREFIX}{os.getpid()}-")
    web = None

    def clean_up():
        if web:
            web.quit()
        end_children(10)
        shutil.rmtree(profile, ignore_errors=True)

    # A stop signal raises once at most: the inner clean-up ignores it, the outer one runs again
    # when the signal came before that.
    try:
        try:
            web = WebDriver(profile, args.camera_fps)
            serve(web, args.echo, args.script)
        except Exception as e:
            say({"ev": "error", "what": f"{type(e).__name__}: {e}"})
        finally:
            ignore_stop_signals()
            clean_up()
    finally:
        clean_up()


def ignore_stop_signals():
    for s in STOP_SIGNALS:
        signal.signal(s, signal.SIG_IGN)


if __name__ == "__main__":
    main()

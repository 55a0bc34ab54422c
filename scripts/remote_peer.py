#!/usr/bin/python3
"""Scripted peer of the remote-services link on a Unix-domain socket, in the relay driver's place.

    scripts/remote_peer.py --plan <file> [--as-user <uid>]

The plan is a JSON list of steps, run in order. Exit status 0 when every expectation held, else 1
with the reason on standard error. N names a connection (default 0).
    {"connect": PATH, "c": N}             connect to the socket file at PATH
    {"listen": PATH}                      bind PATH, listen, and take one connection as 0
    {"send": HEX, "c": N, "piece": n}     write the bytes in pieces of n bytes (default: at once),
                                          with a short pause between pieces so that they tend to
                                          arrive apart; merged arrival is just as valid
    {"expect": HEX, "c": N}               read exactly these bytes next
    {"expect_eof": true, "c": N}          the connection is closed by the other side, no byte comes
    {"close": true, "c": N}
With --as-user the peer takes that user and group id first (needs root).
A step that waits (connect, listen, expect, expect_eof) waits at most 10 s; then the peer fails,
naming the step and what did not come.
"""
import argparse
import json
import os
import socket
import sys
import time

TIMEOUT = 10


def fail(text):
    sys.stderr.write("remote_peer: " + text + "\n")
    sys.exit(1)


class Late(Exception):
    """A wait ran out; the text says what had come by then."""


def read_exactly(conn, n):
    got = b""
    while len(got) < n:
        try:
            chunk = conn.recv(n - len(got))
        except socket.timeout:
            raise Late("%d of %d bytes came: %s" % (len(got), n, got.hex()))
        if not chunk:
            fail("closed after %d of %d bytes: %s" % (len(got), n, got.hex()))
        got += chunk
    return got


def run(step, conns):
    c = step.get("c", 0)
    if "connect" in step:
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.settimeout(TIMEOUT)
        s.connect(step["connect"])
        conns[c] = s
    elif "listen" in step:
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        server.bind(step["listen"])
        try:
            server.listen(1)
            server.settimeout(TIMEOUT)
            print("listening", flush=True)
            try:
                conn, _ = server.accept()
            except socket.timeout:
                raise Late("nobody connected")
        finally:
            server.close()
            os.unlink(step["listen"])
        conn.settimeout(TIMEOUT)
        conns[c] = conn
    elif "send" in step:
        data = bytes.fromhex(step["send"])
        piece = step.get("piece") or len(data) or 1
        for at in range(0, len(data), piece):
            conns[c].sendall(data[at:at + piece])
            if piece < len(data):
                time.sleep(0.001)
    elif "expect" in step:
        want = bytes.fromhex(step["expect"])
        got = read_exactly(conns[c], len(want))
        if got != want:
            fail("expected %s, got %s" % (want.hex(), got.hex()))
    elif "expect_eof" in step:
        try:
            got = conns[c].recv(1)
        except ConnectionResetError:
            got = b""
        except socket.timeout:
            raise Late("the connection stayed open")
        if got:
            fail("expected the end of connection %d, got %s" % (c, got.hex()))
    elif "close" in step:
        conns.pop(c).close()
    else:
        fail("unknown step %r" % step)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--plan", required=True)
    parser.add_argument("--as-user", type=int)
    args = parser.parse_args()
    with open(args.plan) as f:
        plan = json.load(f)
    if args.as_user is not None:
        os.setgid(args.as_user)
        os.setuid(args.as_user)
    conns = {}
    for number, step in enumerate(plan, 1):
        try:
            run(step, conns)
        except (Late, socket.timeout) as e:
            what = str(e) if isinstance(e, Late) else "nothing came"
            fail("step %d %s: waited %d s, %s" % (number, json.dumps(step)[:200], TIMEOUT, what))
        except OSError as e:
            fail("step %d %s: %s" % (number, json.dumps(step)[:200], e))
    for s in conns.values():
        s.close()


if __name__ == "__main__":
    main()

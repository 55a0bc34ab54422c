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


def read_exactly(conn, n):
    got = b""
    while len(got) < n:
        chunk = conn.recv(n - len(got))
        if not chunk:
            fail("closed after %d of %d bytes: %s" % (len(got), n, got.hex()))
        got += chunk
    return got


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
    for step in plan:
        c = step.get("c", 0)
        if "connect" in step:
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.settimeout(TIMEOUT)
            s.connect(step["connect"])
            conns[c] = s
        elif "listen" in step:
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.bind(step["listen"])
            server.listen(1)
            server.settimeout(TIMEOUT)
            print("listening", flush=True)
            conn, _ = server.accept()
            conn.settimeout(TIMEOUT)
            conns[c] = conn
            server.close()
            os.unlink(step["listen"])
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
            if got:
                fail("expected the end of connection %d, got %s" % (c, got.hex()))
        elif "close" in step:
            conns.pop(c).close()
        else:
            fail("unknown step %r" % step)
    for s in conns.values():
        s.close()


if __name__ == "__main__":
    main()

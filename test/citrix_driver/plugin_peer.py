#!/usr/bin/python3
"""Stands in for hublioPlugin's Citrix instance on the "citrix" socket.

Binds and listens when no socket file exists, else connects. Every frame of the relay's own
interface "StaticVirtualChannel" is written to the log as "CONTROL <mt>"; "ClosePlugin" makes it
quit. Every other frame is echoed back unchanged, as one write. While it runs, the pid file
holds its process id (the running-applications list of the launcher stand-in).

Usage: plugin_peer.py <socket path> <pid file> <log file> [wait]
With "wait" it waits up to 5 s for the socket file first (started by the driver, which binds).
No socket file by then, nobody connecting within 60 s or a connection silent for 120 s: it says
so on standard error and in the log ("FAILED ...") and exits with status 1, as nobody may be left
to end it.
"""
import json
import os
import socket
import struct
import sys
import time

SOCKET_WAIT = 5
ACCEPT_WAIT = 60
IDLE_WAIT = 120


class Failed(Exception):
    pass


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        try:
            part = conn.recv(n - len(data))
        except socket.timeout:
            raise Failed("nothing from the driver for %d s" % IDLE_WAIT)
        if not part:
            return None
        data += part
    return data


def serve(conn, log):
    while True:
        head = read_exact(conn, 5)
        if head is None:
            return False
        (length,) = struct.unpack(">I", head[:4])
        body = read_exact(conn, length)
        if body is None:
            return False
        if head[4] == 0 and body.startswith(b'{"inf":"StaticVirtualChannel"'):
            mt = json.loads(body.decode())["mt"]
            log.write("CONTROL %s\n" % mt)
            log.flush()
            if mt == "ClosePlugin":
                return True
            continue
        log.write("FRAME %d\n" % len(body))
        log.flush()
        try:
            conn.sendall(head + body)
        except socket.timeout:
            raise Failed("the driver took no frame for %d s" % IDLE_WAIT)


def main():
    path, pid_file, log_path = sys.argv[1:4]
    with open(pid_file + ".tmp", "w") as f:
        f.write("%d\n" % os.getpid())
    os.rename(pid_file + ".tmp", pid_file)
    log = open(log_path, "a")
    status = 0
    try:
        if len(sys.argv) > 4:
            end = time.monotonic() + SOCKET_WAIT
            while not os.path.exists(path) and time.monotonic() < end:
                time.sleep(0.01)
            if not os.path.exists(path):
                raise Failed("no socket file %s after %d s (the driver binds it before it starts the plug-in)" %
                             (path, SOCKET_WAIT))
        if os.path.exists(path):
            conn = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            conn.settimeout(IDLE_WAIT)
            conn.connect(path)
            log.write("CONNECTED\n")
            log.flush()
            serve(conn, log)
        else:
            listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            old = os.umask(0o077)
            listener.bind(path)
            os.umask(old)
            listener.listen(1)
            listener.settimeout(ACCEPT_WAIT)
            log.write("LISTENING\n")
            log.flush()
            try:
                while True:
                    try:
                        conn, _ = listener.accept()
                    except socket.timeout:
                        raise Failed("nobody connected to %s within %d s" % (path, ACCEPT_WAIT))
                    conn.settimeout(IDLE_WAIT)
                    if serve(conn, log):
                        break
            finally:
                os.unlink(path)
    except Failed as e:
        sys.stderr.write("plugin_peer: %s\n" % e)
        log.write("FAILED %s\n" % e)
        status = 1
    finally:
        log.write("EXIT\n")
        log.flush()
        os.unlink(pid_file)
    sys.exit(status)


main()

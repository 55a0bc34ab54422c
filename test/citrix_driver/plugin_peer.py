#!/usr/bin/python3
"""Stands in for hublioPlugin's Citrix instance on the "citrix" socket.

Binds and listens when no socket file exists, else connects. Every frame of the relay's own
interface "StaticVirtualChannel" is written to the log as "CONTROL <mt>"; "ClosePlugin" makes it
quit. Every other frame is echoed back unchanged, as one write. While it runs, the pid file
holds its process id (the running-applications list of the launcher stand-in).

Usage: plugin_peer.py <socket path> <pid file> <log file> [wait]
With "wait" it waits up to 5 s for the socket file first (started by the driver, which binds).
"""
import json
import os
import socket
import struct
import sys
import time


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        part = conn.recv(n - len(data))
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
        conn.sendall(head + body)


def main():
    path, pid_file, log_path = sys.argv[1:4]
    with open(pid_file + ".tmp", "w") as f:
        f.write("%d\n" % os.getpid())
    os.rename(pid_file + ".tmp", pid_file)
    log = open(log_path, "a")
    if len(sys.argv) > 4:
        for _ in range(500):
            if os.path.exists(path):
                break
            time.sleep(0.01)
    try:
        if os.path.exists(path):
            conn = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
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
            log.write("LISTENING\n")
            log.flush()
            while True:
                conn, _ = listener.accept()
                if serve(conn, log):
                    break
            os.unlink(path)
    finally:
        log.write("EXIT\n")
        log.flush()
        os.unlink(pid_file)


main()

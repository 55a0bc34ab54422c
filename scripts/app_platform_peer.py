#!/usr/bin/python3
"""An app platform on a Unix-domain socket, a peer for the service connection's interop tests.

    scripts/app_platform_peer.py <socket path> <scenario>

Binds the path, prints "listening", accepts one service and prints every message it receives as
"recv <json>" (or "recv-bad <hex>" for a body that is no JSON), "closed" when the service closes.
Frames it sends are 4-byte big-endian lengths and bodies. Scenarios:

    session   the platform's messages in order, split byte by byte and merged, with bad JSON,
              a 4-byte body and an empty body between them; instances a@d and b@d are started,
              a@d stopped, then "AppServiceStop"; waits for "AppServiceCloseComplete", then closes
    oversize  after the init message a header announcing 2 GiB; waits for the service to close
    close     closes right after the init message
"""
import json
import os
import socket
import struct
import sys


def frame(body):
    if isinstance(body, dict):
        body = json.dumps(body).encode()
    return struct.pack('>I', len(body)) + body


class Link:
    def __init__(self, conn):
        self.conn = conn
        self.buf = b''

    def read(self, n):
        while len(self.buf) < n:
            try:
                data = self.conn.recv(65536)
            except ConnectionResetError:
                data = b''  # closed with our unread bytes in its buffer
            if not data:
                return None
            self.buf += data
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def message(self):
        head = self.read(4)
        if head is None:
            print('closed', flush=True)
            return None
        body = self.read(struct.unpack('>I', head)[0])
        if body is None:
            print('closed', flush=True)
            return None
        try:
            msg = json.loads(body)
            print('recv ' + json.dumps(msg, sort_keys=True), flush=True)
            return msg
        except ValueError:
            print('recv-bad ' + body.hex(), flush=True)
            return {}

    def until(self, mt, **fields):
        while True:
            msg = self.message()
            if msg is None:
                return None
            if msg.get('mt') == mt and all(msg.get(k) == v for k, v in fields.items()):
                return msg

    def send(self, data):
        self.conn.sendall(data)

    def send_bytewise(self, data):
        for i in range(len(data)):
            self.conn.sendall(data[i:i + 1])


def instance(name, **more):
    record = {'appName': name, 'appDomain': 'd'}
    record.update(more)
    return record


def session(link):
    link.send_bytewise(frame({'mt': 'SetCertificate', 'cert': 'CERTIFICATE'}))
    # Merged: a start, bad JSON, a 4-byte body, an empty body, the same start again and a start
    # without names (both ignored), and a frame whose split falls inside its header.
    merged = (frame({'mt': 'AppStart', 'instance': instance('a', webserverPath='/web', logFlags=5)})
              + frame(b'{not') + frame(b'{}  ') + frame(b'')
              + frame({'mt': 'AppStart', 'instance': instance('a')})
              + frame({'mt': 'AppStart', 'instance': {'appDomain': 'd'}})
              + frame({'mt': 'AppStop'}))
    tail = frame({'mt': 'AppPlatformDns', 'dns': '192.0.2.53'})
    link.send(merged + tail[:2])
    link.send(tail[2:])
    link.until('AppStatusUpdate', appName='a', status=True)
    link.send(frame({'mt': 'SetInstanceLogFlags', 'appName': 'a', 'appDomain': 'd', 'logFlags': 4660})
              + frame({'mt': 'SetInstanceLogFlags', 'appDomain': 'd', 'logFlags': 1})
              + frame({'mt': 'AppPlatformTz', 'tz': 'Europe/Berlin'})
              + frame({'mt': 'AppDomain', 'appName': 'a', 'appDomain': 'd', 'domain': 'example.org', 'pwd': 'pw'})
              + frame({'mt': 'SetServiceLogging', 'logFlags': 7, 'logSize': 0})
              + frame({'mt': 'NoSuchMessage'})
              + frame({'mt': 'AppStart', 'instance': instance('b')})
              + frame({'mt': 'AppStop', 'instance': instance('a')}))
    link.until('AppStatusUpdate', appName='a', status=False)
    link.send(frame({'mt': 'AppServiceStop'}))
    if link.until('AppServiceCloseComplete') is not None:
        link.conn.close()


def oversize(link):
    link.send(struct.pack('>I', 0x80000000) + b'{}')
    link.until('never')


def main():
    path, scenario = sys.argv[1], sys.argv[2]
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(1)
    print('listening', flush=True)
    conn, _ = server.accept()
    link = Link(conn)
    link.until('AppServiceInitConnection')
    if scenario == 'session':
        session(link)
    elif scenario == 'oversize':
        oversize(link)
    elif scenario == 'close':
        conn.close()
    server.close()
    os.unlink(path)
    print('done', flush=True)


if __name__ == '__main__':
    main()

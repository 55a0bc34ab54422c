#!/usr/bin/env python3
"""A stand-in for the EPOS/Sennheiser SDK service: a TCP server on 127.0.0.1 whose port is in the
service's data file below ROOT, speaking one XML document per message. It registers the softphone,
announces one headset, accepts every incoming call at the headset, acknowledges the rest and ends
the connection after ReqTerminateConnection. Every message it receives is appended to
ROOT/received.txt as its type and fields ("ReqIncomingCall CallID=0 CallerName=Ann")."""
import os
import socket
import sys
import xml.etree.ElementTree as ET

BOM = b"\xef\xbb\xbf"
HEADSET = "USB\\VID_1395&PID_A012\\1"


def message(kind, **fields):
    root = ET.Element(kind)
    for name, value in fields.items():
        ET.SubElement(root, name).text = value
    return BOM + b'<?xml version="1.0" encoding="utf-8"?>' + ET.tostring(root)


def replies(kind, fields):
    if kind == "ReqEstablishConnection":
        return [message("AckEstablishConnection", SFID="42", ReturnCode="0")]
    if kind == "ReqSFLoggedIn":
        return [message("EvtHeadsetConnected", HeadsetPath=HEADSET, HeadsetName="EPOS IMPACT 1060"),
                message("AckSFLoggedIn", ReturnCode="0")]
    if kind == "ReqIncomingCall":
        return [message("AckIncomingCall", CallID=fields.get("CallID", "")),
                message("EvtInCallAccepted", CallID=fields.get("CallID", ""), HeadsetPath="PID_A012")]
    if kind.startswith("Req"):
        return [message("Ack" + kind[3:], ReturnCode="0")]
    return []


def main():
    root = sys.argv[1]
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    folder = os.path.join(root, "Library", "Application Support", "EPOS", "SenncomSDK")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "secomSFSDK.dat"), "w") as f:
        f.write("<SDK><PortNumber>%d</PortNumber></SDK>" % server.getsockname()[1])
    log = open(os.path.join(root, "received.txt"), "a", buffering=1)
    print("ready", flush=True)
    conn, _ = server.accept()
    conn.sendall(message("EvtSocketConnected"))
    pending = b""
    while True:
        data = conn.recv(4096)
        if not data:
            break
        pending += data
        pieces = pending.split(BOM)
        pending = pieces.pop()  # the last may be incomplete
        try:
            ET.fromstring(pending.split(b"?>", 1)[1])
            pieces.append(pending)
            pending = b""
        except (ET.ParseError, IndexError):
            if pending:
                pending = BOM + pending
        for piece in pieces:
            if not piece:
                continue
            element = ET.fromstring(piece.split(b"?>", 1)[1])
            fields = {child.tag: child.text or "" for child in element}
            log.write(" ".join([element.tag] + ["%s=%s" % kv for kv in fields.items()]) + "\n")
            for reply in replies(element.tag, fields):
                conn.sendall(reply)
            if element.tag == "ReqTerminateConnection":
                conn.close()
                return


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Independent computation of the session login's digests and the session-key helpers, for the
interop tests of the websocket session. Prints one line of lower-case hexadecimal.

    app_login_reference.py digest <app> <domain> <sip> <guid> <dn> <info JSON or -> <challenge> <password>
    app_login_reference.py sessionkey <label> <challenge> <password>
    app_login_reference.py hash <a> <key> <b>
    app_login_reference.py rc4 <key text> <plain text>
    app_login_reference.py rc4hex <key hex> <data hex>

RC4 is written out here (the Debian cryptography module takes RC4 keys of a few sizes only, and
the session's keys are 81 characters and more); its own check is the RFC 6229 vector.

The info object is written again as compact JSON (members in their order, no white space,
characters beyond ASCII as they are); "-" leaves the info part out.
"""
import hashlib
import json
import sys



def sha256(text):
    return hashlib.sha256(text.encode('utf-8')).hexdigest()


def rc4(key, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) % 256
        s[i], s[j] = s[j], s[i]
    i = j = 0
    out = bytearray()
    for byte in data:
        i = (i + 1) % 256
        j = (j + s[i]) % 256
        s[i], s[j] = s[j], s[i]
        out.append(byte ^ s[(s[i] + s[j]) % 256])
    return bytes(out)


def main():
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == 'digest':
        app, domain, sip, guid, dn, info, challenge, password = args
        parts = [app, domain, sip, guid, dn]
        if info != '-':
            parts.append(json.dumps(json.loads(info), separators=(',', ':'), ensure_ascii=False))
        parts += [challenge, password]
        print(sha256(':'.join(parts)))
    elif cmd == 'sessionkey':
        label, challenge, password = args
        print(sha256(label + challenge + ':' + password))
    elif cmd == 'hash':
        print(sha256(':'.join(args)))
    elif cmd == 'rc4':
        print(rc4(args[0].encode('utf-8'), args[1].encode('utf-8')).hex())
    elif cmd == 'rc4hex':
        print(rc4(bytes.fromhex(args[0]), bytes.fromhex(args[1])).hex())


if __name__ == '__main__':
    main()

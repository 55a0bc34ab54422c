#include "media/dtls/dtls_records.h"

#include <cstdio>

bool DtlsNextRecord(ByteReader* r, DtlsRecord* rec)
{
    if (r->Remaining() <= DTLS_RECORD_HEADER_SIZE) return false;
    ByteReader h = *r;
    u16 length = 0;
    h.Read8(&rec->type);
    h.Read16(&rec->version);
    h.Read16(&rec->epoch);
    h.Skip(6);
    h.Read16(&length);
    if (rec->type < DTLS_CHANGE_CIPHER_SPEC || rec->type > DTLS_APPLICATION_DATA) return false;
    if (!h.ReadReader(length, &rec->fragment)) return false;
    rec->length = DTLS_RECORD_HEADER_SIZE + length;
    *r = h;
    return true;
}

int DtlsHandshakeType(ByteReader record)
{
    u8 type = 0;
    if (!record.Skip(DTLS_RECORD_HEADER_SIZE) || !record.Read8(&type)) return -1;
    return type;
}

bool DtlsHelloVerifyCookie(ByteReader record, const byte** cookie, size_t* length)
{
    // After the record header, the handshake header and the 2-byte server version.
    if (DtlsHandshakeType(record) != DTLS_HELLO_VERIFY_REQUEST) return false;
    u8 n = 0;
    record.Skip(DTLS_RECORD_HEADER_SIZE + DTLS_HANDSHAKE_HEADER_SIZE + 2);
    if (!record.Read8(&n) || n == 0 || !record.ReadView(n, cookie)) return false;
    *length = n;
    return true;
}

bool DtlsClientHelloCookie(ByteReader record, const byte** cookie, size_t* length)
{
    if (DtlsHandshakeType(record) != DTLS_CLIENT_HELLO) return false;
    // Client version (2) and random (32) come first, then the session id and the cookie.
    u8 sessionIdLength = 0, n = 0;
    record.Skip(DTLS_RECORD_HEADER_SIZE + DTLS_HANDSHAKE_HEADER_SIZE + 2 + 32);
    if (!record.Read8(&sessionIdLength) || !record.Skip(sessionIdLength) || !record.Read8(&n)) return false;
    if (!record.ReadView(n, cookie)) return false;
    *length = n;
    return true;
}

const char* DtlsAlertText(u8 description, char* buffer, size_t size)
{
    switch (description) {
    case 0: return "Close notify";
    case 10: return "Unexpected message";
    case 20: return "Bad MAC";
    case 21: return "Decryption failed";
    case 22: return "Record overflow";
    case 30: return "Decompression failure";
    case 40: return "Handshake failure";
    case 42: return "Bad certificate";
    case 47: return "Illegal parameter";
    case 48: return "Unknown CA";
    case 49: return "Access denied";
    case 50: return "Decode error";
    case 60: return "Export restriction";
    case 70: return "Protocol version";
    case 71: return "Insufficient security";
    case 80: return "Internal error";
    case 90: return "User cancelled";
    }
    snprintf(buffer, size, "TLS alert %u", description);
    return buffer;
}

#pragma once
// DTLS record and handshake fields the media endpoint looks at without decrypting anything
// (RFC 6347): record boundaries, the cookie of a HelloVerifyRequest and of a ClientHello, and
// the alert names. All readers are bounded; none writes its input.
//
//   record: type (8), version (16), epoch (16), sequence (48), length (16), fragment
//   handshake: msg_type (8), length (24), message_seq (16), fragment_offset (24),
//              fragment_length (24), body
#include <cstddef>

#include "sdk/common/base/types.h"
#include "sdk/common/wire/byte_reader.h"

constexpr size_t DTLS_RECORD_HEADER_SIZE = 13;
constexpr size_t DTLS_HANDSHAKE_HEADER_SIZE = 12;

enum : u8 {
    DTLS_CHANGE_CIPHER_SPEC = 20,
    DTLS_ALERT = 21,
    DTLS_HANDSHAKE = 22,
    DTLS_APPLICATION_DATA = 23,
};

enum : u8 {
    DTLS_CLIENT_HELLO = 1,
    DTLS_HELLO_VERIFY_REQUEST = 3,
    DTLS_SERVER_HELLO_DONE = 14,
};

struct DtlsRecord {
    u8 type = 0;
    u16 version = 0;
    u16 epoch = 0;
    size_t length = 0;     // the whole record, header included
    ByteReader fragment;  // the bytes after the header
};

// The record at the reader's position. False, without moving, when fewer than 14 bytes remain,
// the type is not 20 to 23, or the record reaches past the end.
bool DtlsNextRecord(ByteReader* r, DtlsRecord* rec);

// Cuts an output of whole records into datagrams of at most mtu bytes, each of as many whole
// consecutive records as fit (a record longer than mtu goes alone); calls send(offset, length)
// for each. Trailing bytes that are no whole record go out as a datagram of their own.
template <class Send> void DtlsCutDatagrams(const byte* data, size_t n, size_t mtu, Send send)
{
    size_t start = 0, pos = 0;
    while (pos < n) {
        size_t len = n - pos;
        if (len >= DTLS_RECORD_HEADER_SIZE) {
            size_t rec = DTLS_RECORD_HEADER_SIZE + GetBe16(data + pos + 11);
            len = rec < len ? rec : len;
        }
        if (pos > start && pos + len - start > mtu) {
            send(start, pos - start);
            start = pos;
        }
        pos += len;
    }
    if (pos > start) send(start, pos - start);
}

// The cookie of a HelloVerifyRequest record; false when it is none or has no cookie.
bool DtlsHelloVerifyCookie(ByteReader record, const byte** cookie, size_t* length);
// The cookie of a ClientHello record (possibly empty); false when it is none or too short.
bool DtlsClientHelloCookie(ByteReader record, const byte** cookie, size_t* length);
// The handshake type of a handshake record, or -1.
int DtlsHandshakeType(ByteReader record);

const char* DtlsAlertText(u8 description, char* buffer, size_t size);

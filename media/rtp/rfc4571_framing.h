#pragma once
// RTP over a TCP connection (RFC 4571): each packet follows its 16-bit big-endian length. The
// reader takes the stream as it arrives, in pieces of any size, and hands out whole packets.
#include <cstddef>

#include "sdk/common/base/types.h"
#include "sdk/common/wire/byte_writer.h"

#define RFC4571_MAX_FRAME 8192

class Rfc4571Reader {
public:
    // Takes bytes from data; *used says how many. 1: a whole packet in *frame and *frameLen
    // (valid until the next call); 0: everything taken, more is needed; -1: a length above
    // RFC4571_MAX_FRAME, after which the stream cannot be followed: the connection closes.
    // A length of 0 is skipped.
    int Next(const byte* data, size_t len, size_t* used, const byte** frame, size_t* frameLen);

private:
    byte head[2] = {};
    size_t headHave = 0;
    size_t need = 0; // the packet's length once the head is complete
    size_t have = 0;
    bool broken = false;
    byte buf[RFC4571_MAX_FRAME];
};

bool Rfc4571Write(ByteWriter& w, const byte* packet, size_t len);

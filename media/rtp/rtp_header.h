#pragma once
// The fixed RTP header (RFC 3550 section 5.1).
//
//  0                   1                   2                   3
//  0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1
// |V=2|P|X|  CC   |M|     PT      |       sequence number         |
// |                           timestamp                           |
// |                             SSRC                              |
// |                 CSRC list (CC x 32 bits)                      |
// |  profile (16)                 |  extension length (words)     |  when X
#include <cstddef>

#include "sdk/common/base/types.h"
#include "sdk/common/wire/byte_reader.h"
#include "sdk/common/wire/byte_writer.h"

#define RTP_HEADER_SIZE 12
#define RTP_VERSION 2
#define RTP_PT_COMFORT_NOISE 13

struct RtpPacketView {
    bool marker;
    u8 payloadType;
    u16 sequence;
    u32 timestamp;
    u32 ssrc;
    // 12 + 4 x CSRC count. A header extension is not counted: it stays part of the payload,
    // which the endpoints expect.
    size_t headerLen;
    // The padding bytes at the end (0 without the P bit), the count byte included.
    size_t paddingLen;
    const byte* payload;
    size_t payloadLen; // without the padding
};

// Reads a received packet. The header with its CSRC list and, when X is set, its extension
// must lie inside the packet, and the padding count (1 or more) inside what follows the
// header and extension; false otherwise, with the failing offset in r. Nothing is written.
bool RtpRead(ByteReader& r, RtpPacketView* v);

// The 12-byte header without padding, extension or CSRCs.
bool RtpWriteHeader(ByteWriter& w, bool marker, u8 payloadType, u16 sequence, u32 timestamp, u32 ssrc);

#pragma once
// Reading received compound RTCP (RFC 3550 section 6, RFC 4585 feedback, RFC 5104 FIR). Each
// packet spans 4 x (length field) + 4 bytes; a field is read only where its packet covers it.
#include <cstddef>

#include "sdk/common/base/types.h"
#include "sdk/common/wire/byte_reader.h"

#define RTCP_SR 200
#define RTCP_RR 201
#define RTCP_SDES 202
#define RTCP_BYE 203
#define RTCP_APP 204
#define RTCP_RTPFB 205
#define RTCP_PSFB 206
#define RTCP_XR 207
// The full intra request of RFC 2032, which sends with its own packet type.
#define RTCP_FIR_RFC2032 192

#define RTCP_FMT_NACK 1
#define RTCP_FMT_PLI 1
#define RTCP_FMT_SLI 2
#define RTCP_FMT_RPSI 3
#define RTCP_FMT_FIR 4
#define RTCP_FMT_AFB 15

// One packet of a compound: the count or format (low five bits of the first byte), the type and
// the whole packet, header included.
struct RtcpItem {
    u8 format;
    u8 type;
    const byte* data;
    size_t len;
};

class RtcpWalker {
public:
    RtcpWalker(const byte* data, size_t len) : r(data, len) {}

    // 1: the next packet is in *item; 0: the end; -1: a packet runs past the end (the walk
    // stops there, the offset in FailedAt()).
    int Next(RtcpItem* item);
    size_t FailedAt() const { return r.FailedAt(); }

private:
    ByteReader r;
};

struct RtcpReportBlock {
    u32 ssrc;
    u8 fractionLost;
    u32 cumulativeLost; // 24 bits as sent
    u32 highestSequence;
    u32 jitter;
    u32 lsr;
    u32 dlsr;
};

struct RtcpSenderReport {
    u32 ssrc;
    u64 ntp; // the wall clock at the report (NtpMiddle of it is what LSR echoes)
    u32 rtpTimestamp;
    u32 packets;
    u32 octets;
    bool hasBlock; // the first report block, when the count says there is one and it fits
    RtcpReportBlock block;
};

// False when the packet is too short for the sender information.
bool RtcpReadSenderReport(const RtcpItem& item, RtcpSenderReport* sr);

// Generic NACK: the SSRCs and the first feedback control information. False when short.
struct RtcpNack {
    u32 senderSsrc;
    u32 mediaSsrc;
    u16 pid;
    u16 blp;
};
bool RtcpReadNack(const RtcpItem& item, RtcpNack* nack);

// Generic NACK entries (4 bytes from byte 12 on: packet id, bitmask of the 16 after it); a
// receiver puts every gap of one stream into one message.
class RtcpNackEntries {
public:
    explicit RtcpNackEntries(const RtcpItem& item);
    bool Next(u16* pid, u16* blp);

private:
    ByteReader r;
};

// Full intra request entries (8 bytes from byte 12 on: SSRC, sequence number, 3 reserved);
// entries that do not fit whole are not read.
class RtcpFirEntries {
public:
    explicit RtcpFirEntries(const RtcpItem& item);
    bool Next(u32* ssrc, u8* sequence);

private:
    ByteReader r;
};

// True for application layer feedback carrying "REMB" in bytes 12 to 15.
bool RtcpIsRemb(const RtcpItem& item);

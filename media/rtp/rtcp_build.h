#pragma once
// Building the RTCP a media channel sends: its report (SR with one report block, then SDES),
// the full intra request and the picture loss indication, and the caller's own feedback with
// the channel's SSRCs filled in.
#include <cstddef>
#include <vector>

#include "media/rtp/rtcp_read.h"
#include "sdk/common/base/types.h"
#include "sdk/common/wire/byte_writer.h"

#define RTCP_SENDER_REPORT_SIZE 52
#define RTCP_FIR_SIZE 20
#define RTCP_PLI_SIZE 12

// SR with exactly one report block (52 bytes).
bool RtcpWriteSenderReport(ByteWriter& w, const RtcpSenderReport& sr);

// SDES with one chunk: CNAME, NAME and TOOL items, the end item and null octets up to the next
// 32-bit boundary; the length field counts the chunk's words.
bool RtcpWriteSdes(ByteWriter& w, u32 ssrc, const char* cname, const char* name, const char* tool);

// Full intra request (RFC 5104, 20 bytes) for one media source.
bool RtcpWriteFir(ByteWriter& w, u32 ssrc, u32 remoteSsrc, u8 sequence);

// Picture loss indication (RFC 4585, 12 bytes) for one media source.
bool RtcpWritePli(ByteWriter& w, u32 ssrc, u32 remoteSsrc);

// A copy of the caller's packet to send: its length is 4 x (length field) + 4 (only the low
// byte of the field counts) and must lie within len. Feedback that names SSRCs gets the
// channel's: type 192 and PSFB PLI/FIR. False when the packet is shorter than it says or than
// the fields to fill.
bool RtcpPrepareOutgoing(const byte* packet, size_t len, u32 ssrc, u32 remoteSsrc, std::vector<byte>* out);

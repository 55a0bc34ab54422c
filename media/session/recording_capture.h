#pragma once
// The pcap stream of a call recording: the file header, and in front of every packet its record
// header, an Ethernet header, an IPv4 header and a UDP header, all big-endian.
#include <cstddef>

#include "sdk/common/base/types.h"
#include "sdk/common/wire/byte_writer.h"

const size_t kCaptureFileHeaderSize = 24;
const size_t kCaptureRecordHeadSize = 16 + 14 + 20 + 8;
// The largest payload an IPv4 packet carries in UDP.
const size_t kCaptureMaxPayload = 65535 - 20 - 8;

struct CaptureRoute {
    const byte* sourceIp;  // 4 bytes, network order
    const byte* destinationIp;
    u16 sourcePort;
    u16 destinationPort;
};

bool WriteCaptureFileHeader(ByteWriter& w);
// The headers of one record whose UDP payload has payloadLen bytes, captured at unixMs; fails
// for a payload beyond kCaptureMaxPayload.
bool WriteCaptureRecordHead(ByteWriter& w, const CaptureRoute& route, size_t payloadLen, u64 unixMs);

#pragma once
// Data-channel establishment messages (RFC 8832), carried as SCTP user messages with PPID 50.
//
//   DATA_CHANNEL_OPEN: type 3 (8), channel type (8), priority (16), reliability parameter (32),
//                      label length (16), protocol length (16), label, protocol
//   DATA_CHANNEL_ACK:  type 2 (8)
#include <cstddef>

#include "sdk/common/base/types.h"
#include "sdk/common/wire/byte_reader.h"
#include "sdk/common/wire/byte_writer.h"

enum : u8 { DCEP_ACK = 2, DCEP_OPEN = 3 };
enum : u32 { SCTP_PPID_DCEP = 50, SCTP_PPID_STRING = 51, SCTP_PPID_BINARY = 53 };
// Partially reliable by retransmissions, unordered: the channel this association opens.
constexpr u8 DCEP_CHANNEL_PARTIAL_RELIABLE_REXMIT_UNORDERED = 0x81;
constexpr size_t DCEP_OPEN_HEADER_SIZE = 12;

struct DcepOpen {
    u8 channelType = 0;
    u16 priority = 0;
    u32 reliability = 0;
    const byte* label = nullptr;
    u16 labelLength = 0;
    const byte* protocol = nullptr;
    u16 protocolLength = 0;
};

// A DATA_CHANNEL_OPEN (its type byte included). False when the 12-byte header is not there; a
// label or protocol that does not fit behind it is left out (null, length 0).
bool DcepReadOpen(ByteReader r, DcepOpen* open);
// label and protocol may be null with length 0.
bool DcepWriteOpen(ByteWriter* w, const DcepOpen& open);

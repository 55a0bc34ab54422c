#pragma once
// The H.264 NAL unit types the program reads and writes (the low five bits of a unit's header
// byte, ITU-T H.264 table 7-1) and the RTP payload structures that share their numbering
// (RFC 6184 table 1): the endpoint, the depacketizer, the transcoding session and the recorder
// all read them from here.
#include "sdk/common/base/types.h"

enum H264NalType : int {
    kH264SliceNonIdr = 1,
    kH264SliceIdr = 5,
    kH264Sps = 7,
    kH264Pps = 8,
    kH264Delimiter = 9,
    // Types 1 to 23 travel as single NAL unit packets.
    kH264LastSingleUnit = 23,
    kH264StapA = 24,
    kH264FuA = 28,
    kH264FuB = 29,
};

// The type of the unit (or of the RTP payload structure) whose header byte is header.
inline int H264TypeOf(byte header)
{
    return header & 0x1f;
}

// The units a decoder needs to start: an IDR slice and the parameter sets.
inline bool H264StartsDecoding(int type)
{
    return type == kH264SliceIdr || type == kH264Sps || type == kH264Pps;
}

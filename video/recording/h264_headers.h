#pragma once
// What the MP4 container reads from the H.264 headers of a stream: from the sequence parameter
// set the profile, constraint flags, level and coded size, from a slice header its type.
#include <cstddef>

#include "sdk/common/base/types.h"

struct H264SequenceInfo {
    u8 profileIdc = 66;
    u8 constraintFlags = 0;  // the byte between profile and level, as the SPS carries it
    u8 levelIdc = 12;
    i32 width = 320;
    i32 height = 240;
};

// Reads an SPS NAL unit (nal points to its header byte) into info, field by field: a value the
// standard does not allow, or a unit that ends early, stops the parsing and keeps what was read
// before it. False when the parsing stopped before the coded size. Messages go to the global log.
bool DecodeSps(const byte* nal, size_t len, H264SequenceInfo* info);

// The slice type of a slice NAL unit reduced modulo 5 (2 is I), or -1 when the header cannot be
// read. first_mb_in_slice is put out for the log.
int DecodeSliceType(const byte* nal, size_t len, u32* firstMb);

#pragma once
// The front of the WebM stream of one VP8 or VP9 track: the EBML header and the segment header
// (SeekHead, Info, Tracks) of a segment of unknown size, so that clusters can follow as they are
// made. Timecodes are in milliseconds.
#include <cstddef>

#include "sdk/common/base/types.h"
#include "sdk/common/wire/byte_writer.h"

namespace webm {

const size_t kHeaderSize = 36 + 181;

struct Track {
    bool vp9;
    int width;
    int height;
    u64 unixMs;  // the time of the recording's start
    byte segmentUid[16];
    byte trackUid[8];
};

bool WriteHeader(ByteWriter& w, const Track& t);

// DateUTC: nanoseconds since 2001-01-01 00:00 UTC.
i64 DateUtc(u64 unixMs);

}  // namespace webm

#pragma once
// One cluster of the WebM stream: its timecode and one BlockGroup with the frame of track 1.
#include <cstddef>

#include "sdk/common/base/types.h"
#include "sdk/common/wire/byte_writer.h"

namespace webm {

struct Block {
    u32 timecode;       // ms since the first frame
    bool key;
    bool hasReference;  // an inter frame after a written key frame
    u32 sinceKey;       // ms since that key frame
    u32 duration;       // ms until the next frame
    const byte* frame;
    size_t len;
};

size_t ClusterSize(const Block& b);
// Writes the cluster; *durationAt (may be null) gets the offset in w of the BlockDuration
// value, one byte when the duration is below 256.
bool WriteCluster(ByteWriter& w, const Block& b, size_t* durationAt);

}  // namespace webm

#pragma once
// What the WebM container reads from a coded VP8 or VP9 frame: whether it is a key frame and,
// for a key frame, the picture size it announces.
#include <cstddef>

#include "sdk/common/base/types.h"

struct VpxFrameInfo {
    bool key = false;
    // Of a key frame whose header could be read, else 0.
    int width = 0;
    int height = 0;
    // The two scaling bits of VP8's size fields.
    int horizontalScale = 0;
    int verticalScale = 0;
};

// A VP8 frame (RFC 6386 9.1): a key frame has bit 0 of its first byte clear; its size follows
// the start code 9D 01 2A.
VpxFrameInfo ReadVp8Frame(const byte* frame, size_t len);
// A VP9 frame: its uncompressed header's frame type, and for a key frame the size behind the
// sync code and colour configuration. A frame that only shows an earlier one is not a key frame.
VpxFrameInfo ReadVp9Frame(const byte* frame, size_t len);

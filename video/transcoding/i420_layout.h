#pragma once
// The raw frames that cross the transcoding slots: I420 with the Y plane of height rows of stride
// bytes, then the Cb and the Cr plane of height/2 rows of stride/2 bytes each.
#include "sdk/common/base/types.h"

struct I420Layout {
    int width;
    int height;
    int stride;

    u32 ChromaOffset() const { return (u32)height * (u32)stride; }
    u32 CrOffset() const { return ChromaOffset() + (u32)(stride / 2) * (u32)(height / 2); }
    // Bytes a reader of every plane touches: the coders read (height + 1) / 2 chroma rows and
    // (width + 1) / 2 chroma columns, so odd sizes need the last Cr row in full.
    u32 BytesRead() const { return CrOffset() + (u32)(stride / 2) * (u32)((height + 1) / 2); }
    // The sizes are usable and len bytes hold the whole picture.
    bool Fits(u32 len) const
    {
        return width > 0 && height > 0 && width <= 16384 && height <= 16384 && stride >= width &&
               stride / 2 >= (width + 1) / 2 && stride <= 65536 && len >= BytesRead();
    }
};

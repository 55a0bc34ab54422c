#include "video/recording/vpx_frame.h"

#include "sdk/common/wire/bit_reader.h"

VpxFrameInfo ReadVp8Frame(const byte* frame, size_t len)
{
    VpxFrameInfo info;
    if (!len) return info;
    info.key = !(frame[0] & 1);
    if (!info.key || len < 10 || frame[3] != 0x9D || frame[4] != 0x01 || frame[5] != 0x2A) return info;
    unsigned w = frame[6] | frame[7] << 8;
    unsigned h = frame[8] | frame[9] << 8;
    info.width = (int)(w & 0x3FFF);
    info.height = (int)(h & 0x3FFF);
    info.horizontalScale = (int)(w >> 14);
    info.verticalScale = (int)(h >> 14);
    return info;
}

VpxFrameInfo ReadVp9Frame(const byte* frame, size_t len)
{
    VpxFrameInfo info;
    BitReader r(frame, len);
    u32 marker = 0, low = 0, high = 0, reserved = 0, showExisting = 0, frameType = 1;
    r.ReadBits(2, &marker);
    r.ReadBit(&low);
    r.ReadBit(&high);
    u32 profile = high << 1 | low;
    if (profile == 3) r.ReadBit(&reserved);
    r.ReadBit(&showExisting);
    if (r.Failed() || marker != 2 || showExisting) return info;
    r.ReadBit(&frameType);
    if (r.Failed() || frameType != 0) return info;
    info.key = true;
    u32 showFrame = 0, errorResilient = 0, sync = 0;
    r.ReadBit(&showFrame);
    r.ReadBit(&errorResilient);
    r.ReadBits(24, &sync);
    if (r.Failed() || sync != 0x498342) return info;
    // Colour configuration: bit depth from profile 2 on, colour space, then range and
    // subsampling unless the space is sRGB (7).
    u32 bits = 0, space = 0, skip = 0;
    if (profile >= 2) r.ReadBit(&bits);
    r.ReadBits(3, &space);
    if (space != 7) {
        r.ReadBit(&skip);
        if (profile == 1 || profile == 3) r.ReadBits(3, &skip);
    }
    else if (profile == 1 || profile == 3) {
        r.ReadBit(&skip);
    }
    u32 w = 0, h = 0;
    r.ReadBits(16, &w);
    r.ReadBits(16, &h);
    if (r.Failed()) return info;
    info.width = (int)w + 1;
    info.height = (int)h + 1;
    return info;
}

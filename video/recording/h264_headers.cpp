#include "video/recording/h264_headers.h"

#include <cstdarg>
#include <cstdio>

#include "sdk/common/log/debug.h"
#include "video/recording/h264_rbsp.h"

namespace {

void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

void Log(const char* fmt, ...)
{
    if (!theDebug) return;
    va_list args;
    va_start(args, fmt);
    char line[256];
    vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    theDebug->Printf("%s", line);
}

bool SkipScalingList(H264Rbsp& r, int size)
{
    i32 last = 8, next = 8;
    for (int j = 0; j < size; j++) {
        if (next != 0) {
            i32 delta = 0;
            // delta_scale lies in -128..127; anything else is no SPS (and would overflow).
            if (!r.Se(&delta) || delta < -128 || delta > 127) return false;
            next = (last + delta + 256) % 256;
        }
        if (next != 0) last = next;
    }
    return true;
}

}  // namespace

bool DecodeSps(const byte* nal, size_t len, H264SequenceInfo* info)
{
    H264Rbsp r(nal, len);
    u32 profile = 0, flags = 0, level = 0, id = 0;
    if (!r.Bits(8, &profile) || !r.Bits(8, &flags)) return false;
    info->profileIdc = (u8)profile;
    info->constraintFlags = (u8)flags;
    Log("MP4Container::DecodeSPS constraintSetFlags=%x", flags >> 4);
    if (!r.Bits(8, &level)) return false;
    info->levelIdc = (u8)level;
    if (!r.Ue(&id)) return false;
    // The high profiles carry the chroma format and bit depths.
    if (profile > 99) {
        u32 chroma = 0, lumaDepth = 0, chromaDepth = 0;
        bool flag = false;
        if (!r.Ue(&chroma)) return false;
        if (chroma > 3) {
            Log("chroma_format_idc %u is illegal", chroma);
            return false;
        }
        if (chroma == 3 && !r.Flag(&flag)) return false;
        if (!r.Ue(&lumaDepth) || !r.Ue(&chromaDepth)) return false;
        if (lumaDepth > 4 || chromaDepth > 4) {
            Log("illegal bit depth value(%u, %u)", lumaDepth + 8, chromaDepth + 8);
            return false;
        }
        bool scaling = false;
        if (!r.Flag(&flag) || !r.Flag(&scaling)) return false;
        if (scaling) {
            for (int i = 0; i < (chroma != 3 ? 8 : 12); i++) {
                bool present = false;
                if (!r.Flag(&present)) return false;
                if (present && !SkipScalingList(r, i < 6 ? 16 : 64)) return false;
            }
        }
    }
    u32 log2MaxFrameNum = 0, pocType = 0;
    if (!r.Ue(&log2MaxFrameNum)) return false;
    if (log2MaxFrameNum > 12) {
        Log("illegal log2_max_frame_num %u", log2MaxFrameNum + 4);
        return false;
    }
    if (!r.Ue(&pocType)) return false;
    if (pocType == 0) {
        u32 lsb = 0;
        if (!r.Ue(&lsb)) return false;
    }
    else if (pocType == 1) {
        bool zero = false;
        i32 offset = 0;
        u32 cycle = 0;
        if (!r.Flag(&zero) || !r.Se(&offset) || !r.Se(&offset) || !r.Ue(&cycle)) return false;
        // At most 255 by the standard; the reader's end bounds a larger count anyway.
        for (u32 i = 0; i < cycle; i++)
            if (!r.Se(&offset)) return false;
    }
    u32 refFrames = 0, widthMbs = 0, heightUnits = 0;
    bool gaps = false;
    if (!r.Ue(&refFrames) || !r.Flag(&gaps) || !r.Ue(&widthMbs) || !r.Ue(&heightUnits)) return false;
    // Sizes beyond what 32 bits hold are not pictures.
    if (widthMbs >= 0x7FFFFFF || heightUnits >= 0x7FFFFFF) return false;
    info->width = (i32)(widthMbs + 1) * 16;
    info->height = (i32)(heightUnits + 1) * 16;
    Log("H264(%u,%u) %dx%d", profile, level, info->width, info->height);
    return true;
}

int DecodeSliceType(const byte* nal, size_t len, u32* firstMb)
{
    H264Rbsp r(nal, len);
    u32 type = 0;
    *firstMb = 0;
    if (!r.Ue(firstMb) || !r.Ue(&type)) return -1;
    if (type >= 10) {
        Log("slice type too large(%u)", type);
        return 0;
    }
    return (int)(type % 5);
}

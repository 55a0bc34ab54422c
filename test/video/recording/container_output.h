#pragma once
// What a recording container hands its user, and readers of the ISO boxes and Annex B units the
// tests build and inspect.
#include <cstring>
#include <string>
#include <vector>

#include "media/media_endpoint.h"
#include "sdk/common/wire/bit_writer.h"
#include "sdk/common/wire/byte_order.h"

struct ContainerOutput : UMediaContainer {
    void ContainerSample(const byte* data, u32 len) override { samples.emplace_back(data, data + len); }
    std::vector<std::vector<byte>> samples;
};

struct Box {
    std::string type;
    const byte* content = nullptr;  // behind the 8-byte header
    size_t size = 0;                // of the content
};

// The boxes in sequence in [p, p + n); stops at a box that runs past the end.
inline std::vector<Box> Boxes(const byte* p, size_t n)
{
    std::vector<Box> out;
    while (n >= 8) {
        u32 size = GetBe32(p);
        if (size < 8 || size > n) break;
        out.push_back({std::string((const char*)p + 4, 4), p + 8, size - 8});
        p += size;
        n -= size;
    }
    return out;
}

// The first box along a path like "moof/traf/tfhd"; a box with that many bytes of leading fields
// before its children (stsd: 8, avc1: 86) is named "stsd+8".
inline Box Find(const byte* p, size_t n, std::string path)
{
    Box found;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string name = path.substr(0, slash);
        path = slash == std::string::npos ? "" : path.substr(slash + 1);
        size_t skip = 0;
        size_t plus = name.find('+');
        if (plus != std::string::npos) {
            skip = std::stoul(name.substr(plus + 1));
            name = name.substr(0, plus);
        }
        found = Box();
        for (const Box& b : Boxes(p, n))
            if (b.type == name) {
                found = b;
                break;
            }
        if (!found.content) return found;
        p = found.content + skip;
        n = found.size - skip;
    }
    return found;
}

inline Box Find(const std::vector<byte>& v, const std::string& path)
{
    return Find(v.data(), v.size(), path);
}

// An Annex B access unit of the given NAL units, each behind a four-byte start code.
inline std::vector<byte> AccessUnit(const std::vector<std::vector<byte>>& units)
{
    std::vector<byte> au;
    for (const auto& u : units) {
        au.insert(au.end(), {0, 0, 0, 1});
        au.insert(au.end(), u.begin(), u.end());
    }
    return au;
}

// Writes Exp-Golomb codes for hand-made H.264 headers.
struct GolombWriter {
    byte buf[256] = {};
    BitWriter w{buf, sizeof buf};
    void Bits(u32 v, unsigned n) { w.WriteBits(v, n); }
    void Ue(u32 v)
    {
        u64 x = (u64)v + 1;
        unsigned len = 0;
        while (x >> (len + 1)) len++;
        w.WriteBits(0, len);
        w.WriteBits((u32)x, len + 1);  // values below 2^31 only
    }
    void Se(i32 v) { Ue(v > 0 ? (u32)(2 * (i64)v - 1) : (u32)(-2 * (i64)v)); }
    // The header byte, the bits written, the stop bit and the alignment, with emulation
    // prevention bytes inserted.
    std::vector<byte> Nal(byte header)
    {
        w.WriteBit(1);
        w.Align();
        std::vector<byte> out = {header};
        unsigned zeros = 0;
        for (size_t i = 0; i < w.BytesUsed(); i++) {
            if (zeros >= 2 && buf[i] <= 3) {
                out.push_back(3);
                zeros = 0;
            }
            zeros = buf[i] == 0 ? zeros + 1 : 0;
            out.push_back(buf[i]);
        }
        return out;
    }
};

// A Baseline SPS (or High with chroma fields) of a picture of widthMbs x heightUnits macroblocks.
inline std::vector<byte> Sps(u32 widthMbs, u32 heightUnits, u8 profile = 66, u8 level = 31)
{
    GolombWriter g;
    g.Bits(profile, 8);
    g.Bits(0xC0, 8);  // constraint_set0 and 1
    g.Bits(level, 8);
    g.Ue(0);  // seq_parameter_set_id
    if (profile > 99) {
        g.Ue(1);  // 4:2:0
        g.Ue(0);
        g.Ue(0);
        g.Bits(0, 1);
        g.Bits(0, 1);
    }
    g.Ue(0);  // log2_max_frame_num_minus4
    g.Ue(2);  // pic_order_cnt_type
    g.Ue(1);  // max_num_ref_frames
    g.Bits(0, 1);
    g.Ue(widthMbs - 1);
    g.Ue(heightUnits - 1);
    g.Bits(1, 1);  // frame_mbs_only
    g.Bits(1, 1);  // direct_8x8_inference
    g.Bits(0, 1);  // no cropping
    g.Bits(0, 1);  // no VUI
    return g.Nal(0x67);
}

inline std::vector<byte> Pps()
{
    return {0x68, 0xCE, 0x38, 0x80};
}

// A slice NAL unit of the given type (IDR 5 or 1) with first_mb_in_slice 0 and slice_type.
inline std::vector<byte> Slice(int nalType, u32 sliceType, size_t payload = 20)
{
    GolombWriter g;
    g.Ue(0);
    g.Ue(sliceType);
    for (size_t i = 0; i < payload; i++) g.Bits(0xA5, 8);
    return g.Nal((byte)(0x60 | nalType));
}

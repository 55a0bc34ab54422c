// The SPS and slice header reader: sizes and profile fields of well-formed units, values the
// standard forbids, and units cut short.
#include <gtest/gtest.h>

#include "test/video/recording/container_output.h"
#include "video/recording/h264_headers.h"

namespace {

// A High-profile SPS whose fields after the level are given by the test.
std::vector<byte> HighSps(u32 chroma, u32 lumaDepthMinus8, u32 log2MaxFrameNumMinus4, bool scaling = false)
{
    GolombWriter g;
    g.Bits(100, 8);
    g.Bits(0, 8);
    g.Bits(40, 8);
    g.Ue(0);
    g.Ue(chroma);
    if (chroma == 3) g.Bits(0, 1);
    g.Ue(lumaDepthMinus8);
    g.Ue(0);
    g.Bits(0, 1);
    g.Bits(scaling, 1);
    if (scaling) {
        // The first list present with a few deltas, the others absent.
        g.Bits(1, 1);
        for (int i = 0; i < 16; i++) g.Se(i % 2 ? -3 : 5);
        for (int i = 1; i < (chroma != 3 ? 8 : 12); i++) g.Bits(0, 1);
    }
    g.Ue(log2MaxFrameNumMinus4);
    g.Ue(1);  // pic_order_cnt_type 1 with a cycle of three offsets
    g.Bits(0, 1);
    g.Se(-2);
    g.Se(7);
    g.Ue(3);
    for (int i = 0; i < 3; i++) g.Se(i - 1);
    g.Ue(4);
    g.Bits(0, 1);
    g.Ue(119);  // 1920
    g.Ue(67);   // 1088
    g.Bits(1, 1);
    return g.Nal(0x67);
}

TEST(H264HeadersTest, SpsFields)
{
    struct Case {
        const char* name;
        std::vector<byte> sps;
        bool complete;
        u8 profile, level;
        i32 width, height;
    };
    const Case cases[] = {
        {"baseline 1280x720", Sps(80, 45), true, 66, 31, 1280, 720},
        {"1080 lines are 68 map units", Sps(120, 68, 77, 40), true, 77, 40, 1920, 1088},
        {"high, poc type 1", HighSps(1, 0, 0), true, 100, 40, 1920, 1088},
        {"high 4:4:4 with a scaling list", HighSps(3, 2, 12, true), true, 100, 40, 1920, 1088},
        // Stopped: the fields before the fault are kept, the size keeps its default.
        {"chroma_format_idc 4", HighSps(4, 0, 0), false, 100, 40, 320, 240},
        {"bit depth 13", HighSps(1, 5, 0), false, 100, 40, 320, 240},
        {"log2_max_frame_num 17", HighSps(1, 0, 13), false, 100, 40, 320, 240},
        {"cut after the level", {0x67, 0x42, 0xC0, 0x1F, 0x80}, false, 66, 31, 320, 240},
        {"header byte only", {0x67}, false, 66, 12, 320, 240},
        // 2^27 macroblocks give no 32-bit pixel count.
        {"width beyond 32 bits", Sps(0x8000000, 2), false, 66, 31, 320, 240},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        H264SequenceInfo info;
        EXPECT_EQ(DecodeSps(k.sps.data(), k.sps.size(), &info), k.complete);
        EXPECT_EQ(info.profileIdc, k.profile);
        EXPECT_EQ(info.levelIdc, k.level);
        EXPECT_EQ(info.width, k.width);
        EXPECT_EQ(info.height, k.height);
    }
}

// A width of 2^22 macroblocks codes as a run of zero bits that needs an emulation prevention
// byte, which the reader takes out.
TEST(H264HeadersTest, SpsWithEmulationPreventionByte)
{
    std::vector<byte> sps = Sps(0x400000, 2);
    bool escaped = false;
    for (size_t i = 2; i < sps.size(); i++) escaped |= sps[i] == 3 && sps[i - 1] == 0 && sps[i - 2] == 0;
    ASSERT_TRUE(escaped);
    H264SequenceInfo info;
    EXPECT_TRUE(DecodeSps(sps.data(), sps.size(), &info));
    EXPECT_EQ(info.width, 0x400000 * 16);
    EXPECT_EQ(info.height, 32);
}

TEST(H264HeadersTest, SliceTypes)
{
    const struct {
        u32 coded;
        int type;
    } cases[] = {{0, 0}, {2, 2}, {4, 4}, {5, 0}, {7, 2}, {9, 4}, {10, 0}, {1000, 0}};
    for (const auto& k : cases) {
        std::vector<byte> nal = Slice(1, k.coded, 0);
        u32 firstMb = 99;
        EXPECT_EQ(DecodeSliceType(nal.data(), nal.size(), &firstMb), k.type) << k.coded;
        EXPECT_EQ(firstMb, 0u);
    }
    const std::vector<byte> cut[] = {{0x41}, {0x41, 0x00}, {0x41, 0x80}};
    for (const auto& nal : cut) {
        u32 firstMb = 0;
        EXPECT_EQ(DecodeSliceType(nal.data(), nal.size(), &firstMb), -1);
    }
}

}  // namespace

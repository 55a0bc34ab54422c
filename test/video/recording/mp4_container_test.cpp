// The fragmented MP4 stream of hand-made H.264 access units: what is emitted when, the boxes'
// fields (avcC, durations, decode times, sync flags, sequence numbers) and the dropped samples.
#include <gtest/gtest.h>

#include "test/video/recording/container_output.h"
#include "video/recording/mp4_container.h"

namespace {

struct Fragment {
    u32 sequence, defaultDuration, sampleSize, defaultFlags, decodeTime, dataOffset, firstFlags, sampleFlags;
};

Fragment ReadFragment(const std::vector<byte>& f)
{
    Box tfhd = Find(f, "moof/traf/tfhd"), tfdt = Find(f, "moof/traf/tfdt"), trun = Find(f, "moof/traf/trun");
    Box mfhd = Find(f, "moof/mfhd");
    EXPECT_TRUE(tfhd.content && tfdt.content && trun.content && mfhd.content);
    if (!tfhd.content || !tfdt.content || !trun.content || !mfhd.content) return {};
    EXPECT_EQ(GetBe32(tfhd.content), 0x020038u);
    EXPECT_EQ(GetBe32(trun.content), 0x000605u);
    EXPECT_EQ(GetBe32(trun.content + 4), 1u);
    return {GetBe32(mfhd.content + 4),  GetBe32(tfhd.content + 8),  GetBe32(tfhd.content + 12),
            GetBe32(tfhd.content + 16), GetBe32(tfdt.content + 4),  GetBe32(trun.content + 8),
            GetBe32(trun.content + 12), GetBe32(trun.content + 20)};
}

class Mp4ContainerTest : public ::testing::Test {
protected:
    std::vector<byte> Idr(size_t payload = 20)
    {
        return AccessUnit({{0x09, 0xF0}, sps, Pps(), Slice(5, 7, payload)});
    }
    std::vector<byte> Inter(u32 sliceType = 5) { return AccessUnit({Slice(1, sliceType)}); }
    void Put(const std::vector<byte>& au, u32 ts) { c.PutSample(au.data(), (int)au.size(), ts); }

    std::vector<byte> sps = Sps(80, 45);
    ContainerOutput out;
    MP4Container c{&out, nullptr};
};

TEST_F(Mp4ContainerTest, FirstFragmentCarriesFileHeaderWhenSecondSampleArrives)
{
    std::vector<byte> idr = Idr();
    Put(idr, 1000);
    EXPECT_TRUE(out.samples.empty());
    Put(Inter(), 4333);
    ASSERT_EQ(out.samples.size(), 1u);
    const std::vector<byte>& f = out.samples[0];
    std::vector<Box> top = Boxes(f.data(), f.size());
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[0].type + top[1].type + top[2].type + top[3].type, "ftypmoovmoofmdat");
    EXPECT_EQ(std::vector<byte>(f.begin(), f.begin() + 24),
              (std::vector<byte>{0, 0, 0, 24, 'f', 't', 'y', 'p', 'i', 's', 'o', '5', 0x66, 0, 2, 0, 'i', 's', 'o',
                                 '6', 'm', 'p', '4', '1'}));

    Box avcC = Find(f, "moov/trak/mdia/minf/stbl/stsd+8/avc1+78/avcC");
    ASSERT_TRUE(avcC.content);
    std::vector<byte> want = {1, sps[1], sps[2], sps[3], 0xFF, 0xE1, 0, (byte)sps.size()};
    want.insert(want.end(), sps.begin(), sps.end());
    want.insert(want.end(), {1, 0, 4});
    std::vector<byte> pps = Pps();
    want.insert(want.end(), pps.begin(), pps.end());
    EXPECT_EQ(std::vector<byte>(avcC.content, avcC.content + avcC.size), want);

    Box avc1 = Find(f, "moov/trak/mdia/minf/stbl/stsd+8/avc1");
    EXPECT_EQ(GetBe16(avc1.content + 24), 1280);
    EXPECT_EQ(GetBe16(avc1.content + 26), 720);
    Box tkhd = Find(f, "moov/trak/tkhd");
    EXPECT_EQ(GetBe32(tkhd.content + 76), 1280u << 16);
    EXPECT_EQ(GetBe32(tkhd.content + 80), 720u << 16);
    EXPECT_EQ(GetBe32(Find(f, "moov/mvhd").content + 12), 100000u);
    EXPECT_EQ(GetBe32(Find(f, "moov/trak/mdia/mdhd").content + 12), 100000u);

    // One sample without the delimiter, SPS and PPS, each unit behind its length.
    std::vector<byte> slice = Slice(5, 7);
    Box mdat = top[3];
    ASSERT_EQ(mdat.size, 4 + slice.size());
    EXPECT_EQ(GetBe32(mdat.content), slice.size());
    EXPECT_EQ(std::vector<byte>(mdat.content + 4, mdat.content + mdat.size), slice);

    Fragment fr = ReadFragment(f);
    EXPECT_EQ(fr.sequence, 1u);
    EXPECT_EQ(fr.defaultDuration, 3333u);
    EXPECT_EQ(fr.sampleSize, mdat.size);
    EXPECT_EQ(fr.decodeTime, 0u);
    // The data offset counts from the moof to the first byte of the sample.
    EXPECT_EQ(top[2].content - 8 + fr.dataOffset, mdat.content);
    EXPECT_EQ(fr.defaultFlags, 0x02000000u);
    EXPECT_EQ(fr.firstFlags, 0x02000000u);
    EXPECT_EQ(fr.sampleFlags, 0x02000000u);
}

// Fragment k starts where its own sample lies on the track; only I samples are sync samples.
TEST_F(Mp4ContainerTest, FragmentsCarryTheirOwnTimesAndSyncFlags)
{
    struct Case {
        std::vector<byte> au;
        u32 ts;
        u32 flags;
    };
    const Case cases[] = {
        {Idr(), 500, 0x02000000},
        {Inter(5), 3500, 0x01010000},   // P
        {Inter(6), 6600, 0x01010000},   // B
        {Inter(7), 9800, 0x02000000},   // I in a non-IDR unit
        {Inter(2), 13000, 0x02000000},  // I, slice type below 5
        {Inter(0), 16100, 0x01010000},
    };
    for (const Case& k : cases) Put(k.au, k.ts);
    Put(Inter(), 20000);
    ASSERT_EQ(out.samples.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(i);
        u32 next = i + 1 < std::size(cases) ? cases[i + 1].ts : 20000;
        Fragment fr = ReadFragment(out.samples[i]);
        EXPECT_EQ(fr.sequence, i + 1);
        EXPECT_EQ(fr.defaultDuration, next - cases[i].ts);
        EXPECT_EQ(fr.decodeTime, cases[i].ts - cases[0].ts);
        EXPECT_EQ(fr.defaultFlags, cases[i].flags);
        EXPECT_EQ(fr.sampleFlags, cases[i].flags);
        EXPECT_EQ(fr.firstFlags, cases[i].flags);
        EXPECT_EQ(Find(out.samples[i], "moov").content != nullptr, i == 0);
    }
}

TEST_F(Mp4ContainerTest, SamplesBeforeParameterSetsAreDropped)
{
    Put(Inter(), 100);
    Put(AccessUnit({sps, Slice(1, 5)}), 200);  // SPS without PPS
    Put(Inter(), 300);
    EXPECT_TRUE(out.samples.empty());
    // The SPS held from before pairs with the PPS that arrives now.
    Put(AccessUnit({Pps(), Slice(5, 7)}), 400);
    Put(Inter(), 500);
    ASSERT_EQ(out.samples.size(), 1u);
    EXPECT_TRUE(Find(out.samples[0], "moov").content);
    EXPECT_EQ(ReadFragment(out.samples[0]).decodeTime, 0u);
    EXPECT_EQ(ReadFragment(out.samples[0]).defaultDuration, 100u);
}

TEST_F(Mp4ContainerTest, SamplesWithoutPayloadGiveNoFragment)
{
    Put(Idr(), 100);
    const std::vector<byte> empty[] = {{}, AccessUnit({{0x09, 0xF0}}), AccessUnit({sps, Pps()}), {0, 0, 0, 1},
                                       {1, 2, 3}};
    for (const auto& au : empty) Put(au, 200);
    // The first of them flushed the IDR fragment; none made one of its own.
    ASSERT_EQ(out.samples.size(), 1u);
    Put(Inter(), 300);
    Put(Inter(), 400);
    EXPECT_EQ(out.samples.size(), 2u);
}

TEST_F(Mp4ContainerTest, InitializeStartsNewFileAndKeepsSequenceNumbers)
{
    Put(Idr(), 100);
    Put(Inter(), 200);
    c.Initialize();  // drops the pending fragment of the sample at 200
    Put(Inter(), 300);
    EXPECT_EQ(out.samples.size(), 1u);
    sps = Sps(40, 30);
    Put(Idr(), 1000);
    Put(Inter(), 2000);
    ASSERT_EQ(out.samples.size(), 2u);
    EXPECT_TRUE(Find(out.samples[1], "moov").content);
    EXPECT_EQ(ReadFragment(out.samples[0]).sequence, 1u);
    EXPECT_EQ(ReadFragment(out.samples[1]).sequence, 3u);
    EXPECT_EQ(ReadFragment(out.samples[1]).decodeTime, 0u);
    Box avc1 = Find(out.samples[1], "moov/trak/mdia/minf/stbl/stsd+8/avc1");
    EXPECT_EQ(GetBe16(avc1.content + 24), 640);
    EXPECT_EQ(GetBe16(avc1.content + 26), 480);
}

TEST_F(Mp4ContainerTest, LargeSampleKeepsEveryUnit)
{
    std::vector<byte> big = Idr(70000);
    Put(big, 0);
    Put(Inter(), 3000);
    ASSERT_EQ(out.samples.size(), 1u);
    Box mdat = Find(out.samples[0], "mdat");
    ASSERT_TRUE(mdat.content);
    EXPECT_EQ(mdat.size, 4 + Slice(5, 7, 70000).size());
}

}  // namespace

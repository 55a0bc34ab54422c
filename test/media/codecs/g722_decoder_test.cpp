// The codec channel's decoder: one frame of delay, loss-free decoding through the concealment
// path, mode changes, and the concealment's envelope and recovery over real speech.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "media/codecs/g722.h"
#include "test/media/codecs/vector_files.h"

namespace {

std::vector<u8> ReadBytes(const std::string& name) { return ReadVectorBytes("g722/" + name); }
std::vector<i16> ReadWords(const std::string& name) { return ReadVectorWords("g722/" + name); }
constexpr int kFrameOctets = 80;
constexpr int kFrameSamples = 160;

// Runs the decoder over the codes; frames listed in lost are concealed octet by octet.
std::vector<i16> DecodeAll(const std::vector<u8>& codes, const std::vector<bool>& lost = {},
                     G722DecoderState* keep = nullptr)
{
    auto d = std::make_unique<G722DecoderState>();
    G722DecoderInit(d.get(), false);
    std::vector<i16> out(codes.size() * 2);
    for (size_t i = 0; i < codes.size(); i++) {
        size_t frame = i / kFrameOctets;
        if (frame < lost.size() && lost[frame])
            G722ConcealByte(d.get(), &out[2 * i]);
        else
            EXPECT_EQ(G722DecodeByte(d.get(), 1, codes[i], &out[2 * i]), 0);
    }
    if (keep)
        *keep = *d;
    return out;
}

double Energy(const std::vector<i16>& x, size_t from, size_t n)
{
    double e = 0;
    for (size_t i = from; i < from + n && i < x.size(); i++)
        e += double(x[i]) * x[i];
    return e / n;
}

TEST(G722Decoder, LossFreeDecodingEqualsPlainDecodingOneFrameLate)
{
    std::vector<u8> codes = ReadBytes("codsp.cod");
    std::vector<i16> want = ReadWords("outsp1.bin");
    G722DecoderState last;
    std::vector<i16> got = DecodeAll(codes, {}, &last);
    for (int i = 0; i < kFrameSamples; i++)
        ASSERT_EQ(got[i], 0) << "the first frame out is silence, at " << i;
    for (size_t i = kFrameSamples; i < got.size(); i++)
        ASSERT_EQ(got[i], want[i - kFrameSamples]) << "sample " << i;
    EXPECT_EQ(last.plc.goodCount, 9);
    EXPECT_EQ(last.plc.lostCount, 0);
}

TEST(G722Decoder, LongFramesDelayByTwoFrames)
{
    std::vector<u8> codes = ReadBytes("codsp.cod");
    codes.resize(20 * kFrameOctets);
    std::vector<i16> want = ReadWords("outsp1.bin");
    auto d = std::make_unique<G722DecoderState>();
    G722DecoderInit(d.get(), true);
    EXPECT_EQ(d->frameLen, 160);
    for (size_t i = 0; i < codes.size(); i++) {
        i16 out[2];
        G722DecodeByte(d.get(), 1, codes[i], out);
        for (int k = 0; k < 2; k++) {
            i16 expect = i < 160 ? 0 : want[2 * (i - 160) + k];
            ASSERT_EQ(out[k], expect) << i;
        }
    }
}

TEST(G722Decoder, ModeChangeInsideAFrameConcealsThatFrame)
{
    std::vector<u8> codes = ReadBytes("codsp.cod");
    codes.resize(30 * kFrameOctets);
    std::vector<bool> lost(30, false);
    lost[12] = true;
    std::vector<i16> concealed = DecodeAll(codes, lost);

    auto d = std::make_unique<G722DecoderState>();
    G722DecoderInit(d.get(), false);
    std::vector<i16> got(codes.size() * 2);
    for (size_t i = 0; i < codes.size(); i++) {
        i16 mode = i >= 12 * kFrameOctets + 10 ? 2 : 1;  // switches 10 octets into frame 12
        G722DecodeByte(d.get(), mode, codes[i], &got[2 * i]);
    }
    EXPECT_EQ(d->mode, 2);
    EXPECT_EQ(got, concealed);

    // A change on a frame boundary conceals nothing.
    G722DecoderInit(d.get(), false);
    for (size_t i = 0; i < codes.size(); i++)
        G722DecodeByte(d.get(), i >= 12 * kFrameOctets ? 2 : 1, codes[i], &got[2 * i]);
    EXPECT_EQ(got, DecodeAll(codes));
}

TEST(G722Decoder, LossRightAfterResetIsSilent)
{
    std::vector<u8> codes(6 * kFrameOctets, 0xFA);
    std::vector<i16> out = DecodeAll(codes, {true, true, false, false, false, false});
    // Frames 0 and 1 (out one frame later) are concealed from a silent history.
    for (int i = 0; i < 3 * kFrameSamples; i++)
        ASSERT_EQ(out[i], 0) << i;
}

TEST(G722Decoder, LongBurstFadesOutAndTurnsSilent)
{
    std::vector<u8> codes = ReadBytes("codsp.cod");
    const int first = 200, burst = 9;
    std::vector<bool> lost(codes.size() / kFrameOctets, false);
    for (int f = first; f < first + burst; f++)
        lost[f] = true;
    G722DecoderState last;
    std::vector<i16> out = DecodeAll(codes, lost, &last);
    auto frameOut = [&](int f) { return size_t(f + 1) * kFrameSamples; };  // one frame late
    double before = Energy(out, frameOut(first - 2), 2 * kFrameSamples);
    ASSERT_GT(before, 1e4) << "pick a stretch of speech";
    // Lost blocks 1 and 2 keep their level (within the spread of speech), 3 to 6 fade.
    double e1 = Energy(out, frameOut(first), kFrameSamples);
    EXPECT_GT(e1, before / 30);
    std::vector<double> fading;
    for (int n = 3; n <= 6; n++)
        fading.push_back(Energy(out, frameOut(first + n - 1), kFrameSamples));
    for (size_t i = 1; i < fading.size(); i++)
        EXPECT_LT(fading[i], fading[i - 1]) << "block " << i + 3;
    // Block 6 ends near zero; block 7 on are silent.
    for (size_t i = frameOut(first + 5) + kFrameSamples - 4; i < frameOut(first + 5) + kFrameSamples; i++)
        EXPECT_LE(std::abs(out[i]), 64) << i;
    for (size_t i = frameOut(first + 6); i < frameOut(first + burst); i++)
        ASSERT_EQ(out[i], 0) << i;
}

TEST(G722Decoder, SingleLossRecoversIntoTheCleanDecoding)
{
    std::vector<u8> codes = ReadBytes("codsp.cod");
    std::vector<i16> clean = DecodeAll(codes);
    for (int first : {60, 150, 230, 400}) {
        std::vector<bool> lost(codes.size() / kFrameOctets, false);
        lost[first] = true;
        G722DecoderState mid;
        std::vector<u8> head(codes.begin(), codes.begin() + (first + 2) * kFrameOctets);
        DecodeAll(head, lost, &mid);
        EXPECT_EQ(mid.plc.goodCount, 1) << "counts again after the burst";
        EXPECT_EQ(mid.plc.burstLength, 1);
        std::vector<i16> out = DecodeAll(codes, lost);
        size_t start = size_t(first + 1) * kFrameSamples;
        // The continuation keeps the level: the concealed frame is neither silent nor loud.
        double eClean = Energy(clean, start, kFrameSamples), eOut = Energy(out, start, kFrameSamples);
        if (eClean > 1e4) {
            EXPECT_GT(eOut, eClean / 30) << first;
            EXPECT_LT(eOut, eClean * 30) << first;
        }
        // No jump where the decoded signal takes over.
        size_t seam = start + kFrameSamples;
        EXPECT_LT(std::abs(out[seam] - out[seam - 1]), 8000) << first;
        // Re-encoding kept the decoder in step: some frames later the error is small (in
        // digital silence the high band may keep a small limit cycle until speech returns).
        size_t later = start + 8 * kFrameSamples;
        double err = 0;
        for (size_t i = later; i < later + 4 * kFrameSamples; i++)
            err += double(out[i] - clean[i]) * (out[i] - clean[i]);
        err /= 4 * kFrameSamples;
        double sig = Energy(clean, later, 4 * kFrameSamples);
        EXPECT_LT(err, sig / 10 + 64 * 64) << first;
    }
}

}  // namespace

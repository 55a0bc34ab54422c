// The frame decoder with loss concealment against the ITU-T G.722 Appendix III decoder on 65 s of
// speech: without loss bit for bit; with four loss patterns bit for bit up to the first loss and
// wherever the decoders meet again, elsewhere above per-frame floors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "media/codecs/g722.h"
#include "test/media/codecs/vector_files.h"

namespace {

constexpr int kFrame = 160;
constexpr int kCodes = kFrame / 2;
const std::string kDir = "g722plc-ref/";

// Code words of every frame of the loss-free stream (G.192: sync, length, 640 soft bits; bit 2
// of the 80 code words first, then bits 3 to 7, then 1 and 0).
std::vector<std::vector<i16>> ReadFrames()
{
    std::vector<i16> words = ReadCodecDataWords(kDir + "speech16.g192");
    const int order[8] = {2, 3, 4, 5, 6, 7, 1, 0};
    std::vector<std::vector<i16>> frames(words.size() / (2 + 8 * kCodes), std::vector<i16>(kCodes, 0));
    for (size_t f = 0; f < frames.size(); f++) {
        const i16* bits = &words[f * (2 + 8 * kCodes) + 2];
        for (int b = 0; b < 8; b++)
            for (int i = 0; i < kCodes; i++)
                if (bits[b * kCodes + i] == 0x0081)
                    frames[f][size_t(i)] = i16(frames[f][size_t(i)] | (1 << order[b]));
    }
    return frames;
}

// One line per frame, '1' for a lost one.
std::vector<bool> ReadMask(const std::string& name)
{
    std::vector<bool> lost;
    for (u8 c : ReadCodecDataBytes(kDir + name + ".mask"))
        if (c == '0' || c == '1')
            lost.push_back(c == '1');
    return lost;
}

std::vector<i16> Decode(const std::vector<std::vector<i16>>& frames, const std::vector<bool>& lost)
{
    auto dec = std::make_unique<G722State>();
    auto plc = std::make_unique<G722PlcState>();
    G722DecoderReset(dec.get());
    G722PlcReset(plc.get());
    std::vector<i16> out(frames.size() * kFrame);
    for (size_t f = 0; f < frames.size(); f++)
        G722PlcDecode(frames[f].data(), &out[f * kFrame], 1, kFrame, dec.get(), plc.get(), lost[f]);
    return out;
}

struct FrameMeasure {
    double signal = 0;  // reference energy
    double error = 0;
    double output = 0;  // our energy
};

FrameMeasure Measure(const std::vector<i16>& ours, const std::vector<i16>& ref, size_t f)
{
    FrameMeasure m;
    for (size_t i = f * kFrame; i < (f + 1) * kFrame; i++) {
        double r = ref[i], d = double(ours[i]) - r;
        m.signal += r * r;
        m.error += d * d;
        m.output += double(ours[i]) * ours[i];
    }
    return m;
}

double SnrDb(double signal, double error)
{
    return error == 0 ? 200 : 10 * std::log10(signal / error);
}

TEST(G722PlcReference, LossFreeStreamIsBitExact)
{
    std::vector<std::vector<i16>> frames = ReadFrames();
    ASSERT_EQ(frames.size(), 6516u);
    std::vector<i16> ref = ReadCodecDataWords(kDir + "speech16_dec.pcm");
    std::vector<i16> ours = Decode(frames, std::vector<bool>(frames.size(), false));
    ASSERT_EQ(ours.size(), ref.size());
    for (size_t i = 0; i < ref.size(); i++)
        ASSERT_EQ(ours[i], ref[i]) << "sample " << i;
}

// Frames by where they stand: lost, the first good one after a loss, the 2nd to 4th, the 5th to
// 11th, and from the 12th on.
enum Stage { kLost, kFirstGood, kEarly, kLate, kSettled, kStages };

struct Floors {
    double total[kStages];  // SNR over all frames of the stage
    double frame[kStages];  // SNR of each frame of the stage louder than 40 dB re 1 LSB squared
};

struct Pattern {
    const char* name;
    Floors floors;
};

// Floors: what the decoders show, less 0.5 dB over a stage and 1.5 dB for a frame. The concealed
// waveforms follow the same pitch most of the time but differ in detail (pitch and gain
// analysis, noise mixing, re-encoding), so the sub-band states part after a loss and meet again
// over the following frames.
const Pattern kRandom[] = {
    {"rand03", {{6.3, 6.4, 15.4, 20.1, 39.1}, {-8.6, -5.9, -6.1, 0.7, 13.7}}},
    {"rand10", {{7.2, 6.9, 15.4, 19.9, 34.0}, {-14.0, -17.5, -11.8, 2.3, 9.8}}},
    {"burst3_10", {{4.1, 2.1, 10.6, 15.7, 35.7}, {-8.6, -13.5, -9.5, 1.5, 8.2}}},
};

class RandomLoss : public testing::TestWithParam<Pattern> {};

void PrintTo(const Pattern& p, std::ostream* os)
{
    *os << p.name;
}

TEST_P(RandomLoss, FramesStayAboveTheirFloors)
{
    const Pattern& p = GetParam();
    std::vector<std::vector<i16>> frames = ReadFrames();
    std::vector<bool> lost = ReadMask(p.name);
    ASSERT_EQ(lost.size(), frames.size());
    std::vector<i16> ref = ReadCodecDataWords(kDir + "speech16_" + p.name + ".pcm");
    std::vector<i16> ours = Decode(frames, lost);
    ASSERT_EQ(ours.size(), ref.size());

    size_t first = size_t(std::find(lost.begin(), lost.end(), true) - lost.begin());
    for (size_t i = 0; i < first * kFrame; i++)
        ASSERT_EQ(ours[i], ref[i]) << "sample " << i << ", before the first loss";

    double signal[kStages] = {}, error[kStages] = {};
    size_t sinceLoss = 1000;
    for (size_t f = 0; f < frames.size(); f++) {
        sinceLoss = lost[f] ? 0 : sinceLoss + 1;
        Stage s = lost[f] ? kLost : sinceLoss == 1 ? kFirstGood : sinceLoss <= 4 ? kEarly : sinceLoss <= 11 ? kLate : kSettled;
        FrameMeasure m = Measure(ours, ref, f);
        signal[s] += m.signal;
        error[s] += m.error;
        if (m.signal > kFrame * 1e4) {
            EXPECT_GT(SnrDb(m.signal, m.error), p.floors.frame[s]) << "frame " << f << ", stage " << s;
        }
    }
    for (int s = 0; s < kStages; s++) {
        EXPECT_GT(SnrDb(signal[s], error[s]), p.floors.total[s]) << "stage " << s;
    }
}

INSTANTIATE_TEST_SUITE_P(Patterns, RandomLoss, testing::ValuesIn(kRandom),
                         [](const testing::TestParamInfo<Pattern>& p) { return std::string(p.param.name); });

// Six lost frames of voiced speech: the last of them resets both sub-band decoders, so the frames
// after the burst do not depend on how the continuation was re-encoded. They start close to the
// reference and are bit-exact again from the 31st on.
TEST(G722PlcReference, SixFrameBurstConvergesBitForBit)
{
    std::vector<std::vector<i16>> frames = ReadFrames();
    std::vector<bool> lost = ReadMask("burst60ms_voiced");
    ASSERT_EQ(lost.size(), frames.size());
    const size_t first = 3997, after = first + 6, exactFrom = after + 31;
    for (size_t f = 0; f < lost.size(); f++)
        ASSERT_EQ(lost[f], f >= first && f < after) << f;
    std::vector<i16> ref = ReadCodecDataWords(kDir + "speech16_burst60ms_voiced.pcm");
    std::vector<i16> ours = Decode(frames, lost);
    for (size_t i = 0; i < first * kFrame; i++)
        ASSERT_EQ(ours[i], ref[i]) << "sample " << i;
    for (size_t i = exactFrom * kFrame; i < ref.size(); i++)
        ASSERT_EQ(ours[i], ref[i]) << "sample " << i;
    // The concealed frames keep the reference's level as they fade out.
    for (size_t f = first; f < after; f++) {
        FrameMeasure m = Measure(ours, ref, f);
        EXPECT_NEAR(10 * std::log10(m.output / m.signal), 0, 2.5) << "frame " << f;
    }
    // The frames after the burst, each: what the decoders show, less 1.5 dB.
    const double floors[] = {14.7, 18.2, 17.5, 22.7, 25.9, 26.8, 27.6, 28.7, 30.1, 32.0, 33.4, 34.8};
    for (size_t k = 0; k < 12; k++) {
        FrameMeasure m = Measure(ours, ref, after + k);
        EXPECT_GT(SnrDb(m.signal, m.error), floors[k]) << "frame " << after + k;
    }
}

}  // namespace

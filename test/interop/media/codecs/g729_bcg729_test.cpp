// G.729 A/B against Debian's bcg729: octet frames cross between the two implementations.
#include <gtest/gtest.h>

extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "media/codecs/g729.h"
#include "test/media/codecs/vector_files.h"

namespace {

std::vector<int16_t> ReadPcm(const std::string& name)
{
    std::vector<int16_t> words = ReadVectorWords(name);
    words.resize(words.size() / 80 * 80);
    return words;
}

double SnrDb(const std::vector<int16_t>& ref, const std::vector<int16_t>& test)
{
    double sig = 0, err = 0;
    for (size_t i = 0; i < ref.size(); i++) {
        sig += double(ref[i]) * ref[i];
        double d = double(ref[i]) - test[i];
        err += d * d;
    }
    return err == 0 ? 200.0 : 10 * std::log10(sig / err);
}

using Frame = std::vector<uint8_t>;

std::vector<Frame> EncodeOurs(const std::vector<int16_t>& pcm, int16_t vad)
{
    auto st = std::make_unique<G729EncoderState>();
    G729EncoderInit(st.get(), vad);
    std::vector<Frame> frames;
    for (size_t i = 0; i < pcm.size(); i += 80) {
        int16_t serial[82];
        G729Encode(st.get(), &pcm[i], serial);
        uint8_t oct[10];
        int n = G729SerialToOctets(serial, oct);
        frames.emplace_back(oct, oct + n);
    }
    return frames;
}

std::vector<Frame> EncodeBcg(const std::vector<int16_t>& pcm, uint8_t vad)
{
    bcg729EncoderChannelContextStruct* enc = initBcg729EncoderChannel(vad);
    std::vector<Frame> frames;
    for (size_t i = 0; i < pcm.size(); i += 80) {
        uint8_t oct[10];
        uint8_t n = 0;
        bcg729Encoder(enc, &pcm[i], oct, &n);
        frames.emplace_back(oct, oct + n);
    }
    closeBcg729EncoderChannel(enc);
    return frames;
}

std::vector<int16_t> DecodeOurs(const std::vector<Frame>& frames)
{
    auto st = std::make_unique<G729DecoderState>();
    G729DecoderInit(st.get());
    std::vector<int16_t> out;
    for (const Frame& f : frames) {
        int16_t serial[82];
        G729OctetsToSerial(f.data(), int(f.size()), serial);
        int16_t pcm[80];
        G729Decode(st.get(), serial, pcm);
        out.insert(out.end(), pcm, pcm + 80);
    }
    return out;
}

std::vector<int16_t> DecodeBcg(const std::vector<Frame>& frames)
{
    bcg729DecoderChannelContextStruct* dec = initBcg729DecoderChannel();
    std::vector<int16_t> out;
    for (const Frame& f : frames) {
        int16_t pcm[80];
        // A frame with no data carries nothing to read: bcg729 wants it as an erased SID frame so
        // that it keeps up its comfort noise.
        if (f.empty())
            bcg729Decoder(dec, nullptr, 0, 1, 1, 0, pcm);
        else
            bcg729Decoder(dec, f.data(), uint8_t(f.size()), 0, f.size() == 2, 0, pcm);
        out.insert(out.end(), pcm, pcm + 80);
    }
    closeBcg729DecoderChannel(dec);
    return out;
}

TEST(G729Bcg729, OurSpeechFramesDecodeAlikeInBoth)
{
    std::vector<int16_t> pcm = ReadPcm("g729a/SPEECH.IN");
    std::vector<Frame> frames = EncodeOurs(pcm, 0);
    for (const Frame& f : frames)
        ASSERT_EQ(f.size(), 10u);
    std::vector<int16_t> ours = DecodeOurs(frames);
    std::vector<int16_t> theirs = DecodeBcg(frames);
    // bcg729's decoder is not bit-exact with the ITU reference that ours follows; close is enough.
    EXPECT_GT(SnrDb(theirs, ours), 33.5);
}

TEST(G729Bcg729, OurEncoderIsAsGoodAsTheirs)
{
    // Waveform SNR of a round trip is low for any CELP coder with a post filter; compare the two
    // encoders through the same decoder instead.
    for (const char* name : {"g729a/SPEECH.IN", "g729a/LSP.IN", "g729a/PITCH.IN"}) {
        std::vector<int16_t> pcm = ReadPcm(name);
        double ours = SnrDb(pcm, DecodeOurs(EncodeOurs(pcm, 0)));
        double theirs = SnrDb(pcm, DecodeOurs(EncodeBcg(pcm, 0)));
        EXPECT_GT(ours, theirs - 0.5) << name;
    }
}

TEST(G729Bcg729, TheirSpeechFramesDecodeAlikeInOurs)
{
    std::vector<int16_t> pcm = ReadPcm("g729a/SPEECH.IN");
    std::vector<Frame> frames = EncodeBcg(pcm, 0);
    std::vector<int16_t> ours = DecodeOurs(frames);
    std::vector<int16_t> theirs = DecodeBcg(frames);
    EXPECT_GT(SnrDb(theirs, ours), 34.5);
}

// Mean level in dB of the 80-sample frames of `pcm` that `pick` selects.
template <typename Pick>
double LevelDb(const std::vector<int16_t>& pcm, const std::vector<Frame>& frames, Pick pick)
{
    double sum = 0;
    size_t n = 0;
    for (size_t f = 0; f < frames.size(); f++) {
        if (!pick(frames[f]))
            continue;
        for (size_t i = f * 80; i < f * 80 + 80; i++)
            sum += double(pcm[i]) * pcm[i];
        n += 80;
    }
    return 10 * std::log10(sum / double(n));
}

// The detector sequences with the smallest agreement each shows: speech frames sample by sample, and
// the comfort noise by its level (both generators are random and bcg729's differs from the reference).
// tstseq1's pauses are near digital silence (about 15 dB re 1 LSB squared), where the two decoders'
// different rounding moves the level by a few tenths of a dB.
struct SilenceCase {
    const char* input;
    double speechSnrDb;
    double noiseLevelDb;
};

const SilenceCase kSilence[] = {
    {"g729b/tstseq1.bin", 32.5, 1.0},
    {"g729b/tstseq2.bin", 40.5, 0.15},
    {"g729b/tstseq3.bin", 39.5, 0.1},
    {"g729b/tstseq4.bin", 34.5, 0.1},
};

class SilenceCompression : public testing::TestWithParam<SilenceCase> {};

TEST_P(SilenceCompression, FramesDecodeAlike)
{
    const SilenceCase& c = GetParam();
    std::vector<int16_t> pcm = ReadPcm(c.input);
    for (auto encode : {+[](const std::vector<int16_t>& p) { return EncodeOurs(p, 1); },
                        +[](const std::vector<int16_t>& p) { return EncodeBcg(p, 1); }}) {
        std::vector<Frame> frames = encode(pcm);
        std::vector<int16_t> ours = DecodeOurs(frames);
        std::vector<int16_t> theirs = DecodeBcg(frames);
        std::vector<int16_t> a, b;
        for (size_t f = 0; f < frames.size(); f++) {
            if (frames[f].size() == 10) {
                a.insert(a.end(), theirs.begin() + f * 80, theirs.begin() + f * 80 + 80);
                b.insert(b.end(), ours.begin() + f * 80, ours.begin() + f * 80 + 80);
            }
        }
        ASSERT_FALSE(a.empty());
        EXPECT_GT(SnrDb(a, b), c.speechSnrDb);
        auto noise = [](const Frame& f) { return f.size() != 10; };
        EXPECT_NEAR(LevelDb(ours, frames, noise), LevelDb(theirs, frames, noise), c.noiseLevelDb);
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, SilenceCompression, testing::ValuesIn(kSilence),
                         [](const testing::TestParamInfo<SilenceCase>& p) {
                             std::string n = p.param.input;
                             return n.substr(6, n.size() - 10);
                         });

TEST(G729Bcg729, SpeechSidAndNoDataSequenceFollowsTheirs)
{
    std::vector<int16_t> pcm = ReadPcm("g729b/tstseq1.bin");
    std::vector<Frame> ours = EncodeOurs(pcm, 1);
    std::vector<Frame> theirs = EncodeBcg(pcm, 1);
    ASSERT_EQ(ours.size(), theirs.size());
    size_t same = 0, speechOurs = 0, speechTheirs = 0, sidOurs = 0;
    for (size_t f = 0; f < ours.size(); f++) {
        same += ours[f].size() == theirs[f].size();
        speechOurs += ours[f].size() == 10;
        speechTheirs += theirs[f].size() == 10;
        sidOurs += ours[f].size() == 2;
    }
    // Both detect the pauses; bcg729's detector is not the reference one (ours reproduces the
    // reference sequence of this input frame for frame), so they agree on most frames only.
    EXPECT_GT(double(same) / ours.size(), 0.85) << same << " of " << ours.size();
    EXPECT_GT(sidOurs, 0u);
    EXPECT_LT(speechOurs, ours.size());
    EXPECT_NEAR(double(speechOurs), double(speechTheirs), 0.15 * ours.size());
}

}  // namespace

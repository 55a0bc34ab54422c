// ITU conformance vectors of the G.729 encoder, bit-exact.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "media/codecs/g729.h"
#include "test/media/codecs/vector_files.h"

namespace {

// Encodes whole frames of the input and compares the serial stream word by word (paths below codecs/).
void CheckEncoder(const std::string& in, const std::string& bit, int16_t vad)
{
    std::vector<int16_t> pcm = ReadCodecDataWords(in);
    std::vector<int16_t> ref = ReadCodecDataWords(bit);
    auto st = std::make_unique<G729EncoderState>();
    G729EncoderInit(st.get(), vad);
    size_t pos = 0;
    size_t frames = pcm.size() / 80;
    for (size_t f = 0; f < frames; f++) {
        int16_t serial[82];
        G729Encode(st.get(), &pcm[f * 80], serial);
        int n = serial[1] + 2;
        ASSERT_LE(pos + n, ref.size()) << bit << " frame " << f;
        for (int i = 0; i < n; i++)
            ASSERT_EQ(serial[i], ref[pos + i]) << bit << " frame " << f << " word " << i;
        pos += n;
    }
    EXPECT_EQ(pos, ref.size()) << bit;
}

const char* const kAnnexA[] = {"ALGTHM", "FIXED", "LSP", "PITCH", "SPEECH", "TAME", "TEST"};

class AnnexA : public testing::TestWithParam<const char*> {};

TEST_P(AnnexA, EncoderMatchesReference)
{
    std::string n = GetParam();
    CheckEncoder("vectors/g729a/" + n + ".IN", "vectors/g729a/" + n + ".BIT", 0);
}

INSTANTIATE_TEST_SUITE_P(Vectors, AnnexA, testing::ValuesIn(kAnnexA),
                         [](const testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

// Annex A+B sequences with the detector on: speech, SID and untransmitted frames.
const char* const kAnnexB[] = {"tstseq1", "tstseq2", "tstseq3", "tstseq4"};

class AnnexB : public testing::TestWithParam<const char*> {};

TEST_P(AnnexB, EncoderWithDetectorMatchesReference)
{
    std::string n = GetParam();
    CheckEncoder("vectors/g729b/" + n + ".bin", "vectors/g729b/" + n + "a.bit", 1);
}

INSTANTIATE_TEST_SUITE_P(Vectors, AnnexB, testing::ValuesIn(kAnnexB),
                         [](const testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

// 65 s of speech with pauses, at two levels, coded by the reference coder: long runs reach paths
// (gain search, detector, comfort noise) that the short conformance sequences leave alone.
struct SpeechStream {
    const char* name;
    const char* input;
    int16_t vad;
};

const SpeechStream kSpeech[] = {
    {"speech8_vad0", "speech8", 0},
    {"speech8_vad1", "speech8", 1},
    {"speech8_m30_vad1", "speech8_m30", 1},
};

void PrintTo(const SpeechStream& s, std::ostream* os)
{
    *os << s.name;
}

class Speech : public testing::TestWithParam<SpeechStream> {};

TEST_P(Speech, EncoderMatchesReference)
{
    const SpeechStream& s = GetParam();
    CheckEncoder(std::string("g729/speech/") + s.input + ".raw", std::string("g729/speech/") + s.name + ".bit", s.vad);
}

INSTANTIATE_TEST_SUITE_P(Streams, Speech, testing::ValuesIn(kSpeech),
                         [](const testing::TestParamInfo<SpeechStream>& p) { return std::string(p.param.name); });

}  // namespace

// ITU conformance vectors of the G.729 Annex A and Annex A + B decoder, bit-exact.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "media/codecs/g729.h"
#include "test/media/codecs/vector_files.h"

namespace {

// Decodes the serial stream and compares every sample (paths below codecs/).
void CheckDecoder(const std::string& bit, const std::string& out)
{
    std::vector<int16_t> stream = ReadCodecDataWords(bit);
    std::vector<int16_t> ref = ReadCodecDataWords(out);
    auto st = std::make_unique<G729DecoderState>();
    G729DecoderInit(st.get());
    size_t pos = 0, frame = 0;
    while (pos + 2 <= stream.size()) {
        int n = stream[pos + 1] + 2;
        ASSERT_LE(pos + n, stream.size());
        int16_t pcm[80];
        G729Decode(st.get(), &stream[pos], pcm);
        pos += n;
        ASSERT_LE((frame + 1) * 80, ref.size()) << out;
        for (int i = 0; i < 80; i++)
            ASSERT_EQ(pcm[i], ref[frame * 80 + i]) << out << " frame " << frame << " sample " << i;
        frame++;
    }
    EXPECT_EQ(frame * 80, ref.size()) << out;
}

const char* const kAnnexA[] = {"ALGTHM", "FIXED", "LSP",     "PITCH",    "SPEECH",
                               "TAME",   "TEST",  "ERASURE", "OVERFLOW", "PARITY"};

class AnnexA : public testing::TestWithParam<const char*> {};

TEST_P(AnnexA, DecoderMatchesReference)
{
    std::string n = GetParam();
    CheckDecoder("vectors/g729a/" + n + ".BIT", "vectors/g729a/" + n + (n == "TEST" ? ".pst" : ".PST"));
}

INSTANTIATE_TEST_SUITE_P(Vectors, AnnexA, testing::ValuesIn(kAnnexA),
                         [](const testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

class AnnexB : public testing::TestWithParam<int> {};

TEST_P(AnnexB, DecoderMatchesReference)
{
    int n = GetParam();
    std::string base = "vectors/g729b/tstseq" + std::to_string(n);
    CheckDecoder(n <= 4 ? base + "a.bit" : base + ".bit", base + "a.out");
}

INSTANTIATE_TEST_SUITE_P(Vectors, AnnexB, testing::Values(1, 2, 3, 4, 5, 6));

// Reference decoder outputs of the 65 s speech streams (speech, comfort noise and untransmitted frames).
class Speech : public testing::TestWithParam<const char*> {};

TEST_P(Speech, DecoderMatchesReference)
{
    std::string n = std::string("g729/speech/") + GetParam();
    CheckDecoder(n + ".bit", n + ".pst");
}

INSTANTIATE_TEST_SUITE_P(Streams, Speech, testing::Values("speech8_vad0", "speech8_vad1", "speech8_m30_vad1"),
                         [](const testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

}  // namespace

// ITU conformance vectors of G.729 Annex A and Annex A + B, bit-exact.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "media/codecs/g729.h"

namespace {

std::vector<int16_t> ReadWords(const std::string& name)
{
    std::string path = std::string(HUBLIO_SHARED_DATA) + "/codecs/vectors/" + name;
    std::vector<int16_t> words;
    FILE* f = fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    if (!f)
        return words;
    uint8_t b[2];
    while (fread(b, 1, 2, f) == 2)
        words.push_back(int16_t(b[0] | (b[1] << 8)));
    fclose(f);
    return words;
}

// Encodes whole frames of the input and compares the serial stream word by word.
void CheckEncoder(const std::string& in, const std::string& bit, int16_t vad)
{
    std::vector<int16_t> pcm = ReadWords(in);
    std::vector<int16_t> ref = ReadWords(bit);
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

void CheckDecoder(const std::string& bit, const std::string& out)
{
    std::vector<int16_t> stream = ReadWords(bit);
    std::vector<int16_t> ref = ReadWords(out);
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

struct Pair {
    const char* name;
    bool encode;
};

const Pair kAnnexA[] = {{"ALGTHM", true}, {"FIXED", true}, {"LSP", true},      {"PITCH", true},
                        {"SPEECH", true}, {"TAME", true},  {"TEST", true},     {"ERASURE", false},
                        {"OVERFLOW", false}, {"PARITY", false}};

class AnnexA : public testing::TestWithParam<Pair> {};

TEST_P(AnnexA, DecoderMatchesReference)
{
    std::string n = GetParam().name;
    CheckDecoder("g729a/" + n + ".BIT", "g729a/" + n + (n == "TEST" ? ".pst" : ".PST"));
}

TEST_P(AnnexA, EncoderMatchesReference)
{
    if (!GetParam().encode)
        GTEST_SKIP() << "decoder-only vector";
    std::string n = GetParam().name;
    CheckEncoder("g729a/" + n + ".IN", "g729a/" + n + ".BIT", 0);
}

INSTANTIATE_TEST_SUITE_P(Vectors, AnnexA, testing::ValuesIn(kAnnexA),
                         [](const testing::TestParamInfo<Pair>& p) { return std::string(p.param.name); });

class AnnexB : public testing::TestWithParam<int> {};

TEST_P(AnnexB, DecoderMatchesReference)
{
    int n = GetParam();
    std::string bit = n <= 4 ? "g729b/tstseq" + std::to_string(n) + "a.bit" : "g729b/tstseq" + std::to_string(n) + ".bit";
    CheckDecoder(bit, "g729b/tstseq" + std::to_string(n) + "a.out");
}

TEST_P(AnnexB, EncoderWithVadMatchesReference)
{
    int n = GetParam();
    if (n > 4)
        GTEST_SKIP() << "decoder-only vector";
    CheckEncoder("g729b/tstseq" + std::to_string(n) + ".bin", "g729b/tstseq" + std::to_string(n) + "a.bit", 1);
}

INSTANTIATE_TEST_SUITE_P(Vectors, AnnexB, testing::Values(1, 2, 3, 4, 5, 6));

}  // namespace

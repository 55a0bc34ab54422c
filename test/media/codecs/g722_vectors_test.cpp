// The ITU test data of the coder: the full codec with its filter bank (speech in, codes and the
// decoded speech of the three low-band modes out) and the digital test sequences that drive
// the sub-band coders directly.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "media/codecs/g722.h"
#include "test/media/codecs/vector_files.h"

namespace {

std::vector<u8> ReadBytes(const std::string& name) { return ReadVectorBytes("g722/" + name); }
std::vector<i16> ReadWords(const std::string& name) { return ReadVectorWords("g722/" + name); }

// Plain decoding of a code stream in one of the low-band modes.
std::vector<i16> Decode(const std::vector<u8>& codes, i16 mode)
{
    G722State s;
    G722DecoderReset(&s);
    std::vector<i16> out(codes.size() * 2);
    for (size_t i = 0; i < codes.size(); i++) {
        i16 rl = G722LowBandDecode(codes[i] & 0x3F, mode, false, &s, kG722Pole1Limit);
        i16 rh = G722HighBandDecode(G722Lshr(codes[i], 6), false, &s, nullptr, G722PlcNeutralScale,
                                    G722PlcNeutralPass, 0, 0, 0);
        G722QmfRx(rl, rh, &out[2 * i], &out[2 * i + 1], &s);
    }
    return out;
}

size_t FirstDifference(const std::vector<i16>& a, const std::vector<i16>& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        if (a[i] != b[i])
            return i;
    return a.size() == b.size() ? std::string::npos : std::min(a.size(), b.size());
}

TEST(G722Vectors, EncoderReproducesTheCodeStream)
{
    std::vector<i16> pcm = ReadWords("inpsp.bin");
    std::vector<i16> codesWide = ReadWords("codspw.cod");
    std::vector<u8> codes = ReadBytes("codsp.cod");
    ASSERT_EQ(pcm.size(), 97536u);
    ASSERT_EQ(codes.size() * 2, pcm.size());
    G722State s;
    G722EncoderReset(&s);
    std::vector<u8> got(pcm.size() / 2);
    EXPECT_EQ(G722Encode(pcm.data(), got.data(), i32(pcm.size()), &s), i32(got.size()));
    size_t bad = 0;
    for (size_t i = 0; i < got.size(); i++) {
        ASSERT_EQ(codesWide[i], codes[i]) << "the two code files disagree at " << i;
        if (got[i] != codes[i] && bad++ == 0)
            ADD_FAILURE() << "first wrong code at " << i << ": " << int(got[i]) << " want " << int(codes[i]);
    }
    EXPECT_EQ(bad, 0u);
}

TEST(G722Vectors, DecoderReproducesTheOutputOfEachMode)
{
    std::vector<u8> codes = ReadBytes("codsp.cod");
    for (i16 mode = 1; mode <= 3; mode++) {
        std::vector<i16> want = ReadWords("outsp" + std::to_string(mode) + ".bin");
        std::vector<i16> got = Decode(codes, mode);
        EXPECT_EQ(FirstDifference(got, want), std::string::npos) << "mode " << mode;
    }
}

TEST(G722Vectors, EncodeThenDecodeGivesTheModeOneOutput)
{
    std::vector<i16> pcm = ReadWords("inpsp.bin");
    G722State s;
    G722EncoderInit(&s);
    std::vector<u8> codes(pcm.size() / 2);
    for (size_t i = 0; i < codes.size(); i++)
        codes[i] = G722EncodePair(&s, &pcm[2 * i]);
    EXPECT_EQ(FirstDifference(Decode(codes, 1), ReadWords("outsp1.bin")), std::string::npos);
}

// The digital test sequences: reset words (bit 0 of the input, 0x0001 in the outputs), the
// input shifted right by one into both sub-band encoders, codes in the high byte, and sub-band
// decoder outputs shifted left by one.
struct SequenceSet {
    const char* input;
    const char* codes;
    const char* low;  // prefix of the low-band outputs, mode appended
    const char* high;
};

const SequenceSet kSets[] = {
    {"bt1c1.xmt", "bt2r1.cod", "bt3l1.rc", "bt3h1.rc0"},
    {"bt1c2.xmt", "bt2r2.cod", "bt3l2.rc", "bt3h2.rc0"},
};

TEST(G722Vectors, SubBandEncodersReproduceTheTestSequences)
{
    for (const SequenceSet& set : kSets) {
        std::vector<i16> in = ReadWords(set.input);
        std::vector<i16> want = ReadWords(set.codes);
        ASSERT_EQ(in.size(), want.size()) << set.input;
        G722State s;
        G722EncoderReset(&s);
        std::vector<i16> got(in.size());
        for (size_t i = 0; i < in.size(); i++) {
            bool reset = in[i] & 1;
            i16 x = i16(in[i] >> 1);
            i16 il = G722LowBandEncode(x, reset, &s);
            i16 ih = G722HighBandEncode(x, reset, &s);
            got[i] = reset ? 1 : i16(((ih << 6) | il) << 8);
        }
        EXPECT_EQ(FirstDifference(got, want), std::string::npos) << set.input;
    }
}

TEST(G722Vectors, SubBandDecodersReproduceTheTestSequences)
{
    for (const SequenceSet& set : kSets) {
        std::vector<i16> codes = ReadWords(set.codes);
        std::vector<i16> wantHigh = ReadWords(set.high);
        for (i16 mode = 1; mode <= 3; mode++) {
            std::vector<i16> wantLow = ReadWords(set.low + std::to_string(mode));
            ASSERT_EQ(wantLow.size(), codes.size());
            G722State s;
            G722DecoderReset(&s);
            std::vector<i16> low(codes.size()), high(codes.size());
            for (size_t i = 0; i < codes.size(); i++) {
                bool reset = codes[i] == 1;
                i16 code = i16((u16(codes[i]) >> 8) & 0xFF);
                i16 rl = G722LowBandDecode(code & 0x3F, mode, reset, &s, kG722Pole1Limit);
                i16 rh = G722HighBandDecode(G722Lshr(code, 6), reset, &s, nullptr, G722PlcNeutralScale,
                                            G722PlcNeutralPass, 0, 0, 0);
                low[i] = reset ? 1 : i16(rl << 1);
                high[i] = reset ? 1 : i16(rh << 1);
            }
            EXPECT_EQ(FirstDifference(low, wantLow), std::string::npos) << set.codes << " mode " << mode;
            EXPECT_EQ(FirstDifference(high, wantHigh), std::string::npos) << set.codes;
        }
    }
}

}  // namespace

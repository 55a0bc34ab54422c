// The coder against two independent G.722 implementations: ffmpeg (its command-line tool on
// raw G.722 files) and spandsp. Each side's code stream is decoded by the other, and the
// outputs agree within one LSB once our decoder's one-frame delay is taken out.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "media/codecs/g722.h"
#include "test/data_files.h"
#include "test/interop/ffmpeg_tool.h"
#include "test/media/codecs/vector_files.h"

extern "C" {
#include <spandsp/telephony.h>
#include <spandsp/g722.h>
}

namespace {

constexpr int kDelay = 160;  // our decoder's output runs one frame late

void WriteFile(const std::string& path, const void* data, size_t n)
{
    std::ofstream f(path, std::ios::binary);
    f.write(static_cast<const char*>(data), std::streamsize(n));
}

std::vector<i16> Speech()
{
    return ReadVectorWords("g722/inpsp.bin");
}

std::vector<u8> OurEncode(const std::vector<i16>& pcm)
{
    G722State s;
    G722EncoderInit(&s);
    std::vector<u8> codes(pcm.size() / 2);
    for (size_t i = 0; i < codes.size(); i++)
        codes[i] = G722EncodePair(&s, &pcm[2 * i]);
    return codes;
}

// Through the codec channel's decoder, with the one-frame delay taken out.
std::vector<i16> OurDecode(const std::vector<u8>& codes)
{
    auto d = std::make_unique<G722DecoderState>();
    G722DecoderInit(d.get(), false);
    std::vector<i16> out(codes.size() * 2);
    for (size_t i = 0; i < codes.size(); i++)
        G722DecodeByte(d.get(), 1, codes[i], &out[2 * i]);
    out.erase(out.begin(), out.begin() + kDelay);
    return out;
}

// Samples compared, the largest difference, and where it occurred.
struct Agreement {
    size_t compared = 0;
    int worst = 0;
    size_t where = 0;
};

Agreement Compare(const std::vector<i16>& a, const std::vector<i16>& b)
{
    Agreement r;
    r.compared = std::min(a.size(), b.size());
    for (size_t i = 0; i < r.compared; i++) {
        int d = std::abs(a[i] - b[i]);
        if (d > r.worst) {
            r.worst = d;
            r.where = i;
        }
    }
    return r;
}

TEST(G722Peers, FfmpegDecodesOurStream)
{
    Ffmpeg ff;
    std::vector<i16> pcm = Speech();
    std::vector<u8> codes = OurEncode(pcm);
    WriteFile(ff.Path("ours.g722"), codes.data(), codes.size());
    ASSERT_TRUE(ff.Run({"-f", "g722", "-i", ff.Path("ours.g722"), "-f", "s16le", "-acodec", "pcm_s16le",
                        ff.Path("theirs.raw")}));
    std::vector<i16> theirs = LittleEndianWords(ReadTestFile(ff.Path("theirs.raw")));
    ASSERT_GE(theirs.size(), pcm.size() - kDelay);
    Agreement a = Compare(OurDecode(codes), theirs);
    EXPECT_EQ(a.compared, pcm.size() - kDelay);
    EXPECT_LE(a.worst, 1) << "at sample " << a.where;
}

TEST(G722Peers, WeDecodeFfmpegsStream)
{
    Ffmpeg ff;
    std::vector<i16> pcm = Speech();
    WriteFile(ff.Path("in.raw"), pcm.data(), pcm.size() * 2);
    ASSERT_TRUE(ff.Run({"-f", "s16le", "-ar", "16000", "-ac", "1", "-i", ff.Path("in.raw"), "-acodec", "g722",
                        "-f", "g722", ff.Path("theirs.g722")}));
    ASSERT_TRUE(ff.Run({"-f", "g722", "-i", ff.Path("theirs.g722"), "-f", "s16le", "-acodec", "pcm_s16le",
                        ff.Path("theirs.raw")}));
    std::vector<u8> codes = ReadTestFile(ff.Path("theirs.g722"));
    std::vector<i16> theirs = LittleEndianWords(ReadTestFile(ff.Path("theirs.raw")));
    ASSERT_GE(codes.size(), pcm.size() / 2 - 1);
    Agreement a = Compare(OurDecode(codes), theirs);
    EXPECT_GE(a.compared, pcm.size() - 2 * kDelay);
    EXPECT_LE(a.worst, 1) << "at sample " << a.where;
}

std::vector<u8> SpandspEncode(const std::vector<i16>& pcm)
{
    g722_encode_state_t* s = g722_encode_init(nullptr, 64000, 0);
    std::vector<u8> codes(pcm.size() / 2);
    int n = g722_encode(s, codes.data(), pcm.data(), int(pcm.size()));
    g722_encode_free(s);
    codes.resize(size_t(n));
    return codes;
}

std::vector<i16> SpandspDecode(const std::vector<u8>& codes)
{
    g722_decode_state_t* s = g722_decode_init(nullptr, 64000, 0);
    std::vector<i16> out(codes.size() * 2);
    int n = g722_decode(s, out.data(), codes.data(), int(codes.size()));
    g722_decode_free(s);
    out.resize(size_t(n));
    return out;
}

TEST(G722Peers, SpandspDecodesOurStream)
{
    std::vector<i16> pcm = Speech();
    std::vector<u8> codes = OurEncode(pcm);
    std::vector<i16> theirs = SpandspDecode(codes);
    ASSERT_EQ(theirs.size(), pcm.size());
    Agreement a = Compare(OurDecode(codes), theirs);
    EXPECT_EQ(a.compared, pcm.size() - kDelay);
    EXPECT_LE(a.worst, 1) << "at sample " << a.where;
}

TEST(G722Peers, WeDecodeSpandspsStream)
{
    std::vector<i16> pcm = Speech();
    std::vector<u8> codes = SpandspEncode(pcm);
    ASSERT_EQ(codes.size(), pcm.size() / 2);
    Agreement a = Compare(OurDecode(codes), SpandspDecode(codes));
    EXPECT_EQ(a.compared, pcm.size() - kDelay);
    EXPECT_LE(a.worst, 1) << "at sample " << a.where;
}

}  // namespace

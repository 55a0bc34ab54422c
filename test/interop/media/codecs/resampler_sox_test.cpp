// The 2:1 and 1:2 resampler of the audio path against sox's rate conversion, on tones in the
// telephone band and on band-limited speech.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "media/codecs/resampler.h"
#include "media/codecs/resampler_tables.h"
#include "test/data_files.h"
#include "test/media/codecs/signal_util.h"
#include "test/media/codecs/vector_files.h"

using namespace signal_util;

namespace {

class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/resampler_sox_XXXXXX";
        path_ = mkdtemp(tmpl) ? tmpl : "";
    }
    ~TempDir()
    {
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
    }
    std::string File(const char* name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void WriteRaw(const std::string& path, const std::vector<i16>& v)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size() * 2));
}

// sox's very-high-quality linear-phase rate conversion; its output is delay-compensated.
std::vector<i16> Sox(const std::vector<i16>& in, int from, int to)
{
    TempDir dir;
    WriteRaw(dir.File("in.raw"), in);
    std::string cmd = "sox -D -t raw -r " + std::to_string(from) + " -e signed -b 16 -c 1 '" + dir.File("in.raw") +
                      "' -t raw -r " + std::to_string(to) + " -e signed -b 16 -c 1 '" + dir.File("out.raw") +
                      "' rate -v " + std::to_string(to);
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return LittleEndianWords(ReadTestFile(dir.File("out.raw")));
}

std::vector<i16> Mix(std::initializer_list<std::vector<i16>> parts)
{
    std::vector<i16> v(parts.begin()->size());
    for (const auto& p : parts)
        for (size_t i = 0; i < v.size(); i++)
            v[i] = i16(v[i] + p[i]);
    return v;
}

struct ToneCase {
    const char* what;
    std::vector<i16> (*make)(double rate);
    double minSnrDb;
};

// Floors: what the two show, less about 2 dB (both are flat far into the band; sox's own
// rounding and the edge of our pass-band at 3.5 kHz bound the figures).
const ToneCase kCases[] = {
    {"300 Hz", [](double r) { return Tone(300, r, 12000, size_t(r)); }, 74},
    {"1 kHz", [](double r) { return Tone(1000, r, 12000, size_t(r)); }, 72},
    {"2 kHz", [](double r) { return Tone(2000, r, 12000, size_t(r)); }, 70},
    {"3 kHz", [](double r) { return Tone(3000, r, 12000, size_t(r)); }, 71},
    {"3.3 kHz", [](double r) { return Tone(3300, r, 12000, size_t(r)); }, 64},
    {"speech-band mix", [](double r) {
         return Mix({Tone(220, r, 6000, size_t(r)), Tone(700, r, 5000, size_t(r), 0.3), Tone(1500, r, 3000, size_t(r), 1.1),
                     Tone(2600, r, 1500, size_t(r), 2.0)});
     }, 76},
};

}  // namespace

TEST(ResamplerSox, DownSampling16kTo8kMatchesSox)
{
    for (const ToneCase& c : kCases) {
        std::vector<i16> in = c.make(16000);
        std::vector<i16> ref = Sox(in, 16000, 8000);
        ASSERT_EQ(ref.size(), 8000u) << c.what;
        std::vector<i16> ours(8000);
        ResamplerDownState s;
        ResamplerDownInit(&s, 0);
        for (size_t o = 0; o < ours.size(); o += 80)
            ResamplerDown(&s, in.data() + 2 * o, 80, ours.data() + o);
        // Our output lags by the filter's delay; skip both ends' transients.
        double snr = SnrDb(ref, ours, 200, 7000, kResamplerDownDelays[0]);
        std::printf("down %s: SNR %.1f dB\n", c.what, snr);
        EXPECT_GT(snr, c.minSnrDb) << c.what;
    }
}

TEST(ResamplerSox, UpSampling8kTo16kMatchesSox)
{
    for (const ToneCase& c : kCases) {
        std::vector<i16> in = c.make(8000);
        std::vector<i16> ref = Sox(in, 8000, 16000);
        ASSERT_EQ(ref.size(), 16000u) << c.what;
        std::vector<i16> ours(16000);
        ResamplerUpState s;
        ResamplerUpInit(&s, 0);
        for (size_t i = 0; i < in.size(); i += 160)
            ResamplerUp(&s, in.data() + i, 160, ours.data() + 2 * i);
        // Branch A reproduces an input kResamplerUpDelay inputs later: twice that in outputs.
        double snr = SnrDb(ref, ours, 400, 14000, 2 * kResamplerUpDelay);
        std::printf("up %s: SNR %.1f dB\n", c.what, snr);
        EXPECT_GT(snr, c.minSnrDb) << c.what;
    }
}

// Speech band-limited to 3.4 kHz by sox (telephone speech) through 8 -> 16 -> 8 kHz comes back
// nearly untouched.
TEST(ResamplerSox, SpeechRoundTripKeepsItsBand)
{
    TempDir dir;
    std::vector<i16> speech = ReadCodecDataWords("g729/speech/speech8.raw");
    WriteRaw(dir.File("speech.raw"), speech);
    std::string cmd = "sox -D -t raw -r 8000 -e signed -b 16 -c 1 '" + dir.File("speech.raw") +
                      "' -t raw -r 8000 -e signed -b 16 -c 1 '" + dir.File("band.raw") + "' sinc -3400";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<i16> band = LittleEndianWords(ReadTestFile(dir.File("band.raw")));
    ASSERT_EQ(band.size(), speech.size());
    band.resize(band.size() / 160 * 160);
    std::vector<i16> up(2 * band.size()), back(band.size());
    ResamplerUpState u;
    ResamplerUpInit(&u, 0);
    ResamplerDownState d;
    ResamplerDownInit(&d, 0);
    for (size_t i = 0; i < band.size(); i += 160) {
        ResamplerUp(&u, band.data() + i, 160, up.data() + 2 * i);
        ResamplerDown(&d, up.data() + 2 * i, 160, back.data() + i);
    }
    double snr = SnrDb(band, back, 1000, band.size() - 2000, kResamplerUpDelay + kResamplerDownDelays[0]);
    std::printf("speech round trip: SNR %.1f dB\n", snr);
    EXPECT_GT(snr, 71);
}

// G.711 concealment against filling the gaps with silence and against spandsp's concealer, on a
// fixed loss pattern: over a speech-like voiced signal, and over real speech (the G.729
// conformance input SPEECH.IN, 8 kHz).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "media/codecs/g711_plc.h"
#include "test/media/codecs/vector_files.h"
#include "test/media/codecs/signal_util.h"

extern "C" {
#include <spandsp/telephony.h>
#include <spandsp/plc.h>
}

// spandsp's concealer shifts its history with memcpy over overlapping ranges; AddressSanitizer
// would stop at that (the peer's own fault), so memory intrinsics go unchecked in this program.
extern "C" const char* __asan_default_options() { return "replace_intrin=0"; }

namespace {

constexpr size_t kFrame = 80;
constexpr size_t kDelay = 30;

std::vector<i16> ReadSpeech()
{
    return ReadVectorWords("g729a/SPEECH.IN");
}

typedef bool (*LossPattern)(size_t frame);

// Single 10 ms losses and 20 ms bursts, about 8 % of the frames.
bool ShortLosses(size_t frame)
{
    size_t f = frame % 200;
    return f % 17 == 5 || (f >= 60 && f < 62) || (f >= 120 && f < 122);
}

// Also 40 ms and 80 ms bursts, about 11 % of the frames.
bool MixedLosses(size_t frame)
{
    size_t f = frame % 200;
    return f % 23 == 5 || (f >= 60 && f < 62) || (f >= 120 && f < 124) || (f >= 170 && f < 178);
}

struct Snr {
    double all;   // over the whole signal
    double lost;  // over the lost frames only (0 dB for silence)
};

Snr Measure(const std::vector<i16>& ref, const std::vector<i16>& out, size_t lag, LossPattern lost)
{
    double sa = 0, ea = 0, sl = 0, el = 0;
    size_t frames = (ref.size() - kDelay) / kFrame;
    for (size_t f = 0; f < frames; f++) {
        for (size_t i = f * kFrame; i < (f + 1) * kFrame; i++) {
            double r = ref[i], d = double(out[i + lag]) - r;
            sa += r * r;
            ea += d * d;
            if (lost(f)) {
                sl += r * r;
                el += d * d;
            }
        }
    }
    return {10 * std::log10(sa / ea), 10 * std::log10(sl / el)};
}

struct Results {
    Snr zeroFill, spandsp, ours;
};

Results Compare(std::vector<i16> speech, LossPattern lost, const char* what)
{
    size_t frames = speech.size() / kFrame;
    speech.resize(frames * kFrame);
    std::vector<i16> zeroFill(speech), spandsp(speech), ours(speech.size());
    plc_state_t* plc = plc_init(nullptr);
    G711PlcState st;
    G711PlcInit(&st);
    size_t lostFrames = 0;
    for (size_t f = 0; f < frames; f++) {
        i16* z = zeroFill.data() + f * kFrame;
        i16* s = spandsp.data() + f * kFrame;
        const i16* x = speech.data() + f * kFrame;
        i16* y = ours.data() + f * kFrame;
        if (lost(f)) {
            lostFrames++;
            std::fill(z, z + kFrame, 0);
            plc_fillin(plc, s, int(kFrame));
            for (size_t i = 0; i < kFrame; i++)
                y[i] = G711PlcLostSample(&st, 0, 0, nullptr);
        } else {
            plc_rx(plc, s, int(kFrame));
            for (size_t i = 0; i < kFrame; i++)
                y[i] = G711PlcGoodSample(&st, x[i], x[i], 0, 0, nullptr, nullptr);
        }
    }
    plc_free(plc);
    // spandsp works in place without delay; ours is 30 samples late.
    Results r{Measure(speech, zeroFill, 0, lost), Measure(speech, spandsp, 0, lost), Measure(speech, ours, kDelay, lost)};
    std::printf("%s, %zu of %zu frames lost; SNR whole / lost frames: silence %.2f / %.2f dB, spandsp %.2f / %.2f dB, "
                "ours %.2f / %.2f dB\n",
                what, lostFrames, frames, r.zeroFill.all, r.zeroFill.lost, r.spandsp.all, r.spandsp.lost, r.ours.all,
                r.ours.lost);
    return r;
}

}  // namespace

TEST(G711PlcSpandsp, SpeechLikeSignalBeatsSilenceAndSpandsp)
{
    Results r = Compare(signal_util::SpeechLike(8000 * 30), ShortLosses, "speech-like, short losses");
    EXPECT_GT(r.ours.all, r.zeroFill.all + 0.5);
    EXPECT_GT(r.ours.lost, r.zeroFill.lost + 1.0);
    EXPECT_GE(r.ours.all, r.spandsp.all);
    EXPECT_GE(r.ours.lost, r.spandsp.lost);
}

// On real speech with long bursts the repeated periods drift out of phase, and silence has the
// best waveform SNR of the three; the concealer must still do at least as well as spandsp's.
TEST(G711PlcSpandsp, RealSpeechIsConcealedAtLeastAsWellAsSpandsp)
{
    std::vector<i16> speech = ReadSpeech();
    ASSERT_GT(speech.size(), 100000u);
    for (LossPattern p : {ShortLosses, MixedLosses}) {
        Results r = Compare(speech, p, p == ShortLosses ? "SPEECH.IN, short losses" : "SPEECH.IN, mixed losses");
        EXPECT_GE(r.ours.all, r.spandsp.all);
        EXPECT_GE(r.ours.lost, r.spandsp.lost);
    }
}

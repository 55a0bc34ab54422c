// G.711 concealment: start-up delay, pitch-period repetition, the fade envelope of a long loss,
// the cross-fade back, add-in signals, restarts during a cross-fade and the pitch range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "media/codecs/g711_plc.h"
#include "test/media/codecs/signal_util.h"

using namespace signal_util;

namespace {

constexpr int kDelay = 30;

// Runs a signal through the concealer; lost[i] marks lost input samples. Returns stream 1.
std::vector<i16> Conceal(G711PlcState* st, const std::vector<i16>& x, const std::vector<bool>& lost, i16 add = 0,
                     std::vector<bool>* synthetic = nullptr)
{
    std::vector<i16> y(x.size());
    for (size_t i = 0; i < x.size(); i++) {
        i16 y2;
        bool flag = false;
        y[i] = lost[i] ? G711PlcLostSample(st, add, add, &y2) : G711PlcGoodSample(st, x[i], x[i], add, add, &y2, &flag);
        EXPECT_EQ(y2, y[i]) << i;  // identical streams stay identical
        if (synthetic)
            synthetic->push_back(lost[i] || flag);
    }
    return y;
}

std::vector<bool> LossAt(size_t size, size_t from, size_t count)
{
    std::vector<bool> lost(size, false);
    for (size_t i = from; i < from + count && i < size; i++)
        lost[i] = true;
    return lost;
}

// A sine whose level grows slowly: of the lags that are whole periods, the shortest then
// correlates best (with an exactly periodic signal the search keeps the longest, 2 or 3 periods).
std::vector<i16> GrowingTone(double period, size_t count, double amp = 12000, double growth = 0.001)
{
    std::vector<i16> v(count);
    for (size_t i = 0; i < count; i++)
        v[i] = i16(std::lround(amp * std::exp(growth * (double(i) - double(count))) * std::sin(2 * M_PI * double(i) / period)));
    return v;
}

double Peak(const std::vector<i16>& y, size_t from, size_t count)
{
    double m = 0;
    for (size_t i = from; i < from + count; i++)
        m = std::max(m, std::fabs(double(y[i])));
    return m;
}

}  // namespace

TEST(G711Plc, OutputsThirtyZerosFirstThenTheInput)
{
    G711PlcState st;
    G711PlcInit(&st);
    std::vector<i16> x = Tone(440, 8000, 10000, 200);
    x[0] = 1234;
    std::vector<bool> synthetic;
    std::vector<i16> y = Conceal(&st, x, std::vector<bool>(x.size(), false), 0, &synthetic);
    for (int i = 0; i < kDelay; i++) {
        EXPECT_EQ(y[size_t(i)], 0) << i;
        EXPECT_TRUE(synthetic[size_t(i)]) << i;
    }
    for (size_t i = kDelay; i < x.size(); i++) {
        ASSERT_EQ(y[i], x[i - kDelay]) << i;
        ASSERT_FALSE(synthetic[i]) << i;
    }
}

TEST(G711Plc, SingleLostSampleOfASineIsContinuedAndCrossFadedBack)
{
    G711PlcState st;
    G711PlcInit(&st);
    const size_t lossAt = 600;
    std::vector<i16> x = GrowingTone(50, 800);
    std::vector<bool> lost = LossAt(x.size(), lossAt, 1);
    std::vector<bool> synthetic;
    std::vector<i16> y = Conceal(&st, std::vector<i16>(x.begin(), x.begin() + lossAt + 1), lost, 0, &synthetic);
    EXPECT_EQ(st.pitch, 50);
    EXPECT_EQ(st.poverlap, 12);
    // 12 samples of cross-fade plus the 30-sample flush, then normal operation.
    for (size_t i = lossAt + 1; i < lossAt + 1 + 12 + kDelay; i++) {
        EXPECT_NE(st.lostPos == 0 && st.olen == 0, true) << "normal too early at " << i;
        i16 y2;
        bool flag = false;
        y.push_back(G711PlcGoodSample(&st, x[i], x[i], 0, 0, &y2, &flag));
        EXPECT_TRUE(flag);
    }
    EXPECT_EQ(st.lostPos, 0);
    EXPECT_EQ(st.olen, 0);
    EXPECT_EQ(st.warmup, kDelay);
    for (size_t i = lossAt + 1 + 12 + kDelay; i < x.size(); i++) {
        i16 y2;
        y.push_back(G711PlcGoodSample(&st, x[i], x[i], 0, 0, &y2, nullptr));
    }
    // The output around the loss follows the sine closely.
    std::vector<i16> ref(x.begin(), x.end() - kDelay);
    std::vector<i16> got(y.begin() + kDelay, y.end());
    EXPECT_GT(SnrDb(ref, got, lossAt - 40, 100), 25);
    EXPECT_NEAR(got[lossAt], ref[lossAt], 1500);
}

TEST(G711Plc, LongLossFadesFromTheSecondFrameAndIsSilentFromTheSeventh)
{
    G711PlcState st;
    G711PlcInit(&st);
    const size_t lossAt = 800, lossLen = 800;  // 100 ms
    const double amp = 12000;
    std::vector<i16> x = Tone(8000.0 / 64, 8000, amp, 2400);
    std::vector<i16> y = Conceal(&st, x, LossAt(x.size(), lossAt, lossLen));
    // Output index of lost sample k is lossAt + k + 30.
    auto framePeak = [&](int f) { return Peak(y, lossAt + kDelay + size_t(f) * 80, 80) / amp; };
    EXPECT_GT(framePeak(0), 0.9);  // first 10 ms at full level
    EXPECT_LT(framePeak(0), 1.05);
    for (int f = 1; f <= 5; f++) {
        // Linear fall of 80 * 81 / 32768 (about 0.2) per frame, from 1 to about 1 %.
        double startGain = 1.0 - 80.0 * 81 * (f - 1) / 32768;
        EXPECT_NEAR(framePeak(f), startGain, 0.06) << "frame " << f + 1;
        double endGain = 1.0 - 80.0 * 81 * f / 32768;
        EXPECT_LT(Peak(y, lossAt + kDelay + size_t(f) * 80 + 64, 16) / amp, endGain + 0.05) << "frame " << f + 1;
    }
    EXPECT_LT(framePeak(5), 0.25);
    for (int f = 6; f < 10; f++)
        EXPECT_EQ(framePeak(f), 0.0) << "frame " << f + 1;
    // Back from silence: an 80-sample linear fade-in of the received signal (step 32767 / 80).
    size_t back = lossAt + lossLen + kDelay;
    for (size_t n = 1; n < 80; n++) {
        double e = double(n * (32767 / 80)) / 32768;
        EXPECT_NEAR(y[back + n - 1], x[lossAt + lossLen + n - 1] * e, 2.0) << n;
    }
    for (size_t i = back + 80; i < back + 200; i++)
        EXPECT_NEAR(y[i], x[i - kDelay], 1.0) << i;  // 32767/32768 of the input during the flush
    for (size_t i = back + 120; i < y.size(); i++)
        ASSERT_EQ(y[i], x[i - kDelay]) << i;
}

TEST(G711Plc, AddInTakesTheWeightTheSyntheticSignalLeaves)
{
    G711PlcState st;
    G711PlcInit(&st);
    const i16 add = 1000;
    std::vector<i16> x = Tone(8000.0 / 64, 8000, 8000, 2000);
    std::vector<i16> y = Conceal(&st, x, LossAt(x.size(), 800, 800), add);
    // Outside a loss the add-in is not used (the last quarter period before it is reshaped).
    for (size_t i = 200; i < 800; i++)
        ASSERT_EQ(y[i], x[i - kDelay]) << i;
    // First lost frame: gain 1, so no add-in; in silence only the add-in remains.
    EXPECT_EQ(Peak(y, 800 + kDelay + 10, 60), Peak(std::vector<i16>(x.begin() + 800 + 10, x.begin() + 870), 0, 60));
    for (size_t i = 800 + kDelay + 6 * 80; i < 800 + kDelay + 800; i++)
        ASSERT_EQ(y[i], (add * 32767) >> 15) << i;
}

TEST(G711Plc, LossDuringTheCrossFadeRestartsThePitchSearchOnTheBlendedHistory)
{
    G711PlcState st;
    G711PlcInit(&st);
    std::vector<i16> x = GrowingTone(50, 1000);
    Conceal(&st, std::vector<i16>(x.begin(), x.begin() + 600), std::vector<bool>(600, false));
    for (int i = 0; i < 80; i++)
        G711PlcLostSample(&st, 0, 0, nullptr);
    for (int i = 0; i < 5; i++)
        G711PlcGoodSample(&st, x[size_t(680 + i)], x[size_t(680 + i)], 0, 0, nullptr, nullptr);
    EXPECT_NE(st.olen, 0);
    // The history as it stands, in time order, is what the new search must see.
    std::vector<i16> expectBuffer(kG711PlcHistory);
    for (u16 k = 0; k < kG711PlcHistory; k++)
        expectBuffer[k] = st.stream[0].history[(st.pos - kG711PlcHistory + k) % kG711PlcRing];
    G711PlcLostSample(&st, 0, 0, nullptr);
    EXPECT_EQ(st.olen, 0);
    EXPECT_EQ(st.eraseFrames, 0);
    EXPECT_EQ(st.lostPos, 1);
    EXPECT_EQ(st.gain, 32767);
    EXPECT_EQ(st.pitch, 50);
    for (u16 k = 0; k < kG711PlcHistory - st.poverlap; k++)
        ASSERT_EQ(st.stream[0].pitchBuffer[k], expectBuffer[k]) << k;
    for (u16 k = 0; k < st.poverlap; k++)
        ASSERT_EQ(st.stream[0].pitchBuffer[kG711PlcHistory + k], expectBuffer[kG711PlcHistory - st.poverlap + k]) << k;
}

TEST(G711Plc, PitchReachesBothEndsOfItsRange)
{
    struct {
        const char* what;
        double period;
        double growth;  // per sample; a growing envelope makes the shortest lag correlate best
        u16 pitch;
    } cases[] = {
        {"period 120", 120, 0, 120},
        {"period 40, growing", 40, 0.004, 40},
        {"period 40, steady: three periods", 40, 0, 120},
        {"period 80, growing", 80, 0.002, 80},
    };
    for (const auto& c : cases) {
        G711PlcState st;
        G711PlcInit(&st);
        std::vector<i16> x(600);
        for (size_t i = 0; i < x.size(); i++) {
            double env = c.growth > 0 ? std::exp(c.growth * (double(i) - 600)) : 1.0;
            x[i] = i16(std::lround(12000 * env * std::sin(2 * M_PI * double(i) / c.period)));
        }
        Conceal(&st, x, std::vector<bool>(x.size(), false));
        G711PlcLostSample(&st, 0, 0, nullptr);
        EXPECT_EQ(st.pitch, c.pitch) << c.what;
        EXPECT_EQ(st.poverlap, c.pitch >> 2) << c.what;
    }
}

TEST(G711Plc, SegmentGrowsInTheSecondAndThirdFrameOnly)
{
    G711PlcState st;
    G711PlcInit(&st);
    std::vector<i16> x = GrowingTone(50, 600);
    Conceal(&st, x, std::vector<bool>(x.size(), false));
    std::vector<u16> blen;
    for (int i = 0; i < 6 * 80; i++) {
        G711PlcLostSample(&st, 0, 0, nullptr);
        if (i % 80 == 79)
            blen.push_back(st.pitchblen);
    }
    EXPECT_EQ(blen, (std::vector<u16>{50, 100, 150, 150, 150, 150}));
}

// Random signals and loss patterns: every index stays in its buffer (the sanitizers watch)
// and the state stays inside its documented ranges.
TEST(G711Plc, StateStaysInRangeUnderRandomLoss)
{
    std::mt19937 rng(5);
    G711PlcState st;
    G711PlcInit(&st);
    bool lostRun = false;
    for (int i = 0; i < 200000; i++) {
        if (rng() % 97 == 0)
            lostRun = !lostRun;
        i16 x = i16(rng() % 3 == 0 ? i16(rng()) : i16(i16(rng()) >> 4));
        i16 y2;
        if (lostRun)
            G711PlcLostSample(&st, x, i16(-x), &y2);
        else
            G711PlcGoodSample(&st, x, i16(x / 2), i16(-x), x, &y2, nullptr);
        if (st.pitch != 0) {
            ASSERT_GE(st.pitch, 40);
            ASSERT_LE(st.pitch, 120);
            ASSERT_EQ(st.poverlap, st.pitch >> 2);
            ASSERT_LE(st.pitchblen, 3 * st.pitch);
            ASSERT_LT(st.poffset, st.pitchblen);
        }
        ASSERT_GE(st.lossStepAt, st.lostPos);
        ASSERT_LE(st.lossStepAt, 80u + 30u);
        ASSERT_LE(st.lostPos, 80 + 30);
        ASSERT_LE(st.eraseFrames, 5);
    }
}

// While the two streams get the same inputs only stream 1 is kept; a stream 2 that parts from it
// later must come out as if it had been concealed on its own all along. Its reference is a
// concealer that gets stream 2's inputs as stream 1: the pitch (always taken from stream 1) is
// the same for both when the streams part after the loss started.
TEST(G711Plc, StreamThatPartsLaterIsConcealedAsIfOnItsOwn)
{
    const size_t lossAt = 800, lossLen = 250, total = 1400;
    struct {
        const char* what;
        size_t partAt;   // first sample at which stream 2's input differs
        bool byAddIn;    // parts through its add-in (during the loss) instead of its signal
    } cases[] = {
        {"at the start of the loss, by its add-in", lossAt, true},
        {"during the loss, by its add-in", lossAt + 100, true},
        {"during the cross-fade", lossAt + lossLen + 20, false},
        {"during the flush after the cross-fade", lossAt + lossLen + 100, false},
        {"in normal operation after the loss", lossAt + lossLen + 200, false},
    };
    std::vector<i16> x = SpeechLike(total);
    std::vector<i16> other = Tone(300, 8000, 5000, total);
    std::vector<bool> lost = LossAt(total, lossAt, lossLen);
    for (const auto& c : cases) {
        G711PlcState both, alone;
        G711PlcInit(&both);
        G711PlcInit(&alone);
        for (size_t i = 0; i < total; i++) {
            const bool parted = i >= c.partAt;
            const i16 x2 = parted && !c.byAddIn ? other[i] : x[i];
            const i16 add1 = 700, add2 = parted && c.byAddIn ? i16(-900) : add1;
            i16 y2, ref;
            if (lost[i]) {
                G711PlcLostSample(&both, add1, add2, &y2);
                ref = G711PlcLostSample(&alone, add2, add2, nullptr);
            } else {
                G711PlcGoodSample(&both, x[i], x2, add1, add2, &y2, nullptr);
                ref = G711PlcGoodSample(&alone, x2, x2, add2, add2, nullptr, nullptr);
            }
            ASSERT_EQ(y2, ref) << c.what << ", sample " << i;
        }
    }
}

// The audio path hands over whole packets: runs of any length, in place or not, across losses,
// warm-ups and cross-fades, must come out as the same samples one by one would.
TEST(G711Plc, RunsOfReceivedSamplesMatchSampleBySample)
{
    std::mt19937 rng(11);
    std::vector<i16> x = SpeechLike(8000 * 6);
    G711PlcState run, single;
    G711PlcInit(&run);
    G711PlcInit(&single);
    std::vector<i16> buf;
    size_t i = 0;
    while (i < x.size()) {
        const size_t n = std::min<size_t>(x.size() - i, rng() % 3 == 0 ? 1 + rng() % 700 : 80);
        if (rng() % 6 == 0) {
            for (size_t k = 0; k < n; k++)
                ASSERT_EQ(G711PlcLostSample(&run, 0, 0, nullptr), G711PlcLostSample(&single, 0, 0, nullptr)) << i + k;
        } else {
            buf.assign(x.begin() + i, x.begin() + i + n);
            std::vector<i16> y(n);
            const bool inPlace = rng() % 2 == 0;
            G711PlcGoodRun(&run, buf.data(), inPlace ? buf.data() : y.data(), u32(n));
            const std::vector<i16>& out = inPlace ? buf : y;
            for (size_t k = 0; k < n; k++)
                ASSERT_EQ(out[k], G711PlcGoodSample(&single, x[i + k], x[i + k], 0, 0, nullptr, nullptr)) << i + k;
        }
        i += n;
    }
}

// Polyphase resampler, every type and both directions, measured with FFTs of tones and sweeps at
// a low rate of 8 and of 16 kHz: the pass-band is flat to 3.4 kHz (7 kHz), aliases and images from
// 4.6 kHz (8.8 kHz) up are at least 70 dB down, and a round trip keeps the pass-band.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "media/codecs/resampler.h"
#include "media/codecs/resampler_tables.h"
#include "test/media/codecs/resampler_runs.h"
#include "test/media/codecs/spectrum.h"

using namespace resampler_runs;
using spectrum::Db;

namespace {

// Band edges in Hz at a low rate.
struct Rate {
    double low;
    double passEdge;
    double stopEdge;
};

const Rate kRates[] = {{8000, 3400, 4600}, {16000, 7000, 8800}};

constexpr double kFlatDb = 0.1;   // the design is flat to about 0.07 dB; the requirement is 0.5
constexpr double kStopDb = -70;

// FFT lengths on the low-rate side, for tones and for sweeps: 2^a * 3 makes the high-rate side a
// whole 2^b 3^c for every ratio (3:2, 4:3 and 8:3 included).
constexpr size_t kLowFft = 1536;
constexpr size_t kSweepFft = 6144;

size_t HighFft(const Ratio& r, size_t low = kLowFft)
{
    return low * size_t(r.high) / size_t(r.low);
}

// `count` samples of a tone on FFT bin `bin` of a window of `fft` samples.
std::vector<i16> BinTone(size_t bin, size_t fft, double amplitude, size_t count)
{
    std::vector<i16> v(count);
    for (size_t i = 0; i < count; i++)
        v[i] = i16(std::lround(amplitude * std::sin(2 * M_PI * double(bin) * double(i) / double(fft))));
    return v;
}

std::vector<i16> Window(const std::vector<i16>& x, size_t from, size_t count)
{
    return std::vector<i16>(x.begin() + long(from), x.begin() + long(from + count));
}

// Largest amplitude outside bins bin - 1 .. bin + 1.
double LargestSpur(const std::vector<double>& a, size_t bin)
{
    double m = 0;
    for (size_t k = 0; k < a.size(); k++)
        if (k + 1 < bin || k > bin + 1)
            m = std::max(m, a[k]);
    return m;
}

// Names the case: direction, type and low rate, and the tone's frequency when there is one.
std::string Name(const Ratio& r, const Rate& rate, const char* dir, double tone = 0)
{
    std::string n = std::string(dir) + " type " + std::to_string(r.type) + " at " + std::to_string(int(rate.low)) + " Hz";
    return tone > 0 ? n + ", tone " + std::to_string(int(tone)) + " Hz" : n;
}

constexpr double kAmplitude = 16000;
constexpr size_t kSettle = 400;  // low-rate samples before the window (the filters' spans and more)

// A pass-band tone on `bin` keeps its level in out[from, from + fft) and nothing else appears.
void ExpectCleanTone(const std::vector<i16>& out, size_t from, size_t fft, size_t bin, const std::string& what)
{
    std::vector<double> a = spectrum::Amplitudes(Window(out, from, fft), true);
    EXPECT_NEAR(Db(a[bin] / kAmplitude), 0, kFlatDb) << what;
    EXPECT_LT(Db(LargestSpur(a, bin) / kAmplitude), kStopDb) << what;
}

TEST(ResamplerResponse, DownSamplingKeepsPassBandTonesAndRejectsAliases)
{
    for (const Ratio& r : kRatios) {
        for (const Rate& rate : kRates) {
            size_t hiFft = HighFft(r);
            size_t total = (kSettle + kLowFft) * size_t(r.high) / size_t(r.low) + size_t(r.high);
            double high = rate.low * r.high / r.low;
            for (double f = 150; f <= rate.passEdge; f += rate.passEdge / 9) {
                size_t bin = size_t(std::lround(f / rate.low * double(kLowFft)));
                std::vector<i16> out = Down(r.type, BinTone(bin, hiFft, kAmplitude, total), 3 * r.low);
                ExpectCleanTone(out, kSettle, kLowFft, bin, Name(r, rate, "down", f));
            }
            // Tones from the stop edge to the high rate's Nyquist frequency leave only aliases.
            for (double f = rate.stopEdge; f < high / 2; f += (high / 2 - rate.stopEdge) / 15) {
                size_t bin = size_t(std::lround(f / rate.low * double(kLowFft)));
                std::vector<i16> out = Down(r.type, BinTone(bin, hiFft, kAmplitude, total), 3 * r.low);
                std::vector<double> a = spectrum::Amplitudes(Window(out, kSettle, kLowFft), true);
                double alias = *std::max_element(a.begin(), a.end());
                EXPECT_LT(Db(alias / kAmplitude), kStopDb) << Name(r, rate, "down", f);
            }
        }
    }
}

TEST(ResamplerResponse, UpSamplingKeepsPassBandTonesAndRejectsImages)
{
    for (const Ratio& r : kRatios) {
        for (const Rate& rate : kRates) {
            size_t hiFft = HighFft(r);
            size_t total = kSettle + kLowFft + size_t(r.low);
            size_t from = kSettle * size_t(r.high) / size_t(r.low);
            for (double f = 150; f <= rate.passEdge; f += rate.passEdge / 9) {
                size_t bin = size_t(std::lround(f / rate.low * double(kLowFft)));
                // Every image lies at or above the stop edge.
                std::vector<i16> out = Up(r.type, BinTone(bin, kLowFft, kAmplitude, total), 3 * r.low);
                ExpectCleanTone(out, from, hiFft, bin, Name(r, rate, "up", f));
            }
        }
    }
}

// A linear sweep from f0 to f1 (fractions of the sampling rate) in the middle of `count`
// samples, silent for `margin` samples at both ends so that the filters' tails stay inside.
std::vector<i16> Sweep(double f0, double f1, size_t count, size_t margin)
{
    std::vector<i16> v(count, 0);
    size_t len = count - 2 * margin;
    for (size_t i = 0; i < len; i++) {
        double t = double(i) / double(len);
        double phase = 2 * M_PI * double(len) * (f0 * t + (f1 - f0) * t * t / 2);
        double fade = std::min(1.0, std::min(t, 1 - t) * 40);  // soft ends keep the spectrum in band
        v[margin + i] = i16(std::lround(kAmplitude * fade * std::sin(phase)));
    }
    return v;
}

// Gain in dB per bin between the amplitude spectra of a whole input and its whole output (both
// start and end in silence, so the transforms see the complete convolution; both cover the same
// time, so their bins are equally wide), for the bins of [f0, f1] Hz.
std::vector<double> SweepGains(const std::vector<double>& in, const std::vector<double>& out, double binHz, double f0,
                               double f1)
{
    std::vector<double> g;
    for (size_t k = size_t(std::ceil(f0 / binHz)); double(k) * binHz <= f1; k++)
        g.push_back(Db(out[k] / in[k]));
    return g;
}

double Power(const std::vector<i16>& x)
{
    double p = 0;
    for (i16 v : x)
        p += double(v) * v;
    return p / double(x.size());
}

TEST(ResamplerResponse, SweepsThroughThePassBandComeOutFlat)
{
    for (const Ratio& r : kRatios) {
        for (const Rate& rate : kRates) {
            double high = rate.low * r.high / r.low;
            double binHz = rate.low / double(kSweepFft);
            // The sweep covers 100 Hz to the pass edge and a little more; the gains are read
            // inside, away from the soft ends.
            double f0 = 100, f1 = rate.passEdge + 200;
            std::vector<i16> hi = Sweep(f0 / high, f1 / high, HighFft(r, kSweepFft), 600);
            std::vector<double> x = spectrum::Amplitudes(hi, false);
            std::vector<double> y = spectrum::Amplitudes(Down(r.type, hi, 3 * r.low), false);
            for (double g : SweepGains(x, y, binHz, 300, rate.passEdge))
                ASSERT_NEAR(g, 0, kFlatDb) << Name(r, rate, "down");

            std::vector<i16> lo = Sweep(f0 / rate.low, f1 / rate.low, kSweepFft, 300);
            std::vector<double> xl = spectrum::Amplitudes(lo, false);
            std::vector<double> yh = spectrum::Amplitudes(Up(r.type, lo, 3 * r.low), false);
            for (double g : SweepGains(xl, yh, binHz, 300, rate.passEdge))
                ASSERT_NEAR(g, 0, kFlatDb) << Name(r, rate, "up");
            // The images of the sweep: nothing from the stop edge to the high rate's Nyquist
            // frequency comes near the sweep's own level.
            double level = 0, image = 0;
            for (size_t k = 0; k < yh.size(); k++) {
                double f = double(k) * binHz;
                if (f >= 300 && f <= rate.passEdge)
                    level = std::max(level, yh[k]);
                if (f >= rate.stopEdge)
                    image = std::max(image, yh[k]);
            }
            EXPECT_LT(Db(image / level), kStopDb) << Name(r, rate, "up");
        }
    }
}

TEST(ResamplerResponse, SweepsThroughTheStopBandLeaveNothing)
{
    for (const Ratio& r : kRatios) {
        for (const Rate& rate : kRates) {
            // Several stop-band frequencies fold onto each output frequency, so the aliases are
            // weighed by their power against the sweep's.
            double high = rate.low * r.high / r.low;
            std::vector<i16> hi = Sweep(rate.stopEdge / high, 0.5, HighFft(r, kSweepFft), 600);
            double ratio = Power(Down(r.type, hi, 3 * r.low)) / Power(hi);
            EXPECT_LT(10 * std::log10(ratio), kStopDb) << Name(r, rate, "down");
        }
    }
}

// Tones across the pass-band through up- then down-sampling of the same type come back as they
// went in, delayed by the two filters. Floors: what each type's pair of filters gives, less
// 1.5 dB (the 2:1 pair, which the audio path runs both ways, leans least on its stop-band).
TEST(ResamplerResponse, RoundTripKeepsThePassBand)
{
    const double floorDb[kResamplerTypes] = {66.5, 60, 59, 57, 64.5, 63, 63.5};
    const size_t count = 9600;
    std::vector<i16> x(count);
    for (size_t i = 0; i < count; i++) {
        double v = 0;
        for (int k = 1; k <= 17; k++)
            v += 1500 * std::sin(2 * M_PI * (200.0 * k) * double(i) / 8000 + 0.7 * k * k);
        x[i] = i16(std::lround(v));
    }
    for (const Ratio& r : kRatios) {
        std::vector<i16> back = Down(r.type, Up(r.type, x, 3 * r.low), 3 * r.low);
        size_t lag = kResamplerUpDelay + kResamplerDownDelays[r.type];
        double sig = 0, err = 0;
        for (size_t i = 600; i + lag < count - 600; i++) {
            sig += double(x[i]) * x[i];
            err += (double(back[i + lag]) - x[i]) * (double(back[i + lag]) - x[i]);
        }
        EXPECT_GT(10 * std::log10(sig / err), floorDb[r.type]) << "type " << r.type;
    }
}

}  // namespace

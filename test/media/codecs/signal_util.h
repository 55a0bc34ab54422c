#pragma once
// Test signals and measurements for the signal-processing tests: tones, Goertzel power and the
// SNR of a signal against the best-fitting tone or against a reference.
#include <algorithm>
#include <cmath>
#include <vector>

#include "sdk/common/base/types.h"

namespace signal_util {

inline std::vector<i16> Tone(double freq, double rate, double amplitude, size_t count, double phase = 0)
{
    std::vector<i16> v(count);
    for (size_t i = 0; i < count; i++)
        v[i] = i16(std::lround(amplitude * std::sin(2 * M_PI * freq * double(i) / rate + phase)));
    return v;
}

// Voiced speech-like signal at 8 kHz: syllables of 250 ms with 80 ms pauses; each syllable is a
// pulse train at a gliding pitch (90 to 220 Hz) through three formant resonators, under a
// raised-cosine envelope. Deterministic.
inline std::vector<i16> SpeechLike(size_t count)
{
    struct Vowel {
        double f1, f2, f3, pitchFrom, pitchTo;
    };
    static const Vowel vowels[] = {
        {730, 1090, 2440, 110, 140}, {270, 2290, 3010, 180, 150}, {570, 840, 2410, 95, 120},
        {660, 1720, 2410, 200, 220}, {300, 870, 2240, 130, 100}, {440, 1020, 2240, 160, 190},
    };
    const double rate = 8000, syllable = 0.25 * rate, pause = 0.08 * rate;
    std::vector<double> y(count, 0.0);
    double state[3][2] = {};
    double phase = 0;
    for (size_t i = 0; i < count; i++) {
        size_t k = size_t(double(i) / (syllable + pause));
        double t = double(i) - double(k) * (syllable + pause);
        const Vowel& v = vowels[k % 6];
        double excitation = 0;
        if (t < syllable) {
            double pitch = v.pitchFrom + (v.pitchTo - v.pitchFrom) * t / syllable;
            phase += pitch / rate;
            if (phase >= 1) {
                phase -= 1;
                excitation = std::sin(M_PI * t / syllable);  // envelope on the pulses
            }
        }
        double x = excitation;
        const double formants[3] = {v.f1, v.f2, v.f3};
        for (int f = 0; f < 3; f++) {
            double r = std::exp(-M_PI * 90 / rate);
            double a1 = 2 * r * std::cos(2 * M_PI * formants[f] / rate), a2 = -r * r;
            double out = (1 - r) * x + a1 * state[f][0] + a2 * state[f][1];
            state[f][1] = state[f][0];
            state[f][0] = out;
            x = out;
        }
        y[i] = x;
    }
    double peak = 1e-9;
    for (double v : y)
        peak = std::max(peak, std::fabs(v));
    std::vector<i16> out(count);
    for (size_t i = 0; i < count; i++)
        out[i] = i16(std::lround(y[i] / peak * 12000));
    return out;
}

// Amplitude of the component at freq (Goertzel over [from, from + count)).
inline double ToneAmplitude(const std::vector<i16>& x, double freq, double rate, size_t from, size_t count)
{
    double w = 2 * M_PI * freq / rate;
    double cr = 0, ci = 0;
    for (size_t i = 0; i < count; i++) {
        cr += x[from + i] * std::cos(w * double(i));
        ci += x[from + i] * std::sin(w * double(i));
    }
    return 2 * std::sqrt(cr * cr + ci * ci) / double(count);
}

// SNR in dB of x[from, from + count) against the least-squares tone at freq (plus DC).
inline double ToneSnrDb(const std::vector<i16>& x, double freq, double rate, size_t from, size_t count)
{
    double w = 2 * M_PI * freq / rate;
    // Normal equations for a*cos + b*sin + c.
    double m[3][4] = {};
    for (size_t i = 0; i < count; i++) {
        double b[3] = {std::cos(w * double(i)), std::sin(w * double(i)), 1.0};
        for (int r = 0; r < 3; r++) {
            for (int c = 0; c < 3; c++)
                m[r][c] += b[r] * b[c];
            m[r][3] += b[r] * x[from + i];
        }
    }
    for (int p = 0; p < 3; p++) {
        for (int r = p + 1; r < 3; r++) {
            double f = m[r][p] / m[p][p];
            for (int c = p; c < 4; c++)
                m[r][c] -= f * m[p][c];
        }
    }
    double s[3];
    for (int r = 2; r >= 0; r--) {
        double v = m[r][3];
        for (int c = r + 1; c < 3; c++)
            v -= m[r][c] * s[c];
        s[r] = v / m[r][r];
    }
    double sig = 0, err = 0;
    for (size_t i = 0; i < count; i++) {
        double fit = s[0] * std::cos(w * double(i)) + s[1] * std::sin(w * double(i)) + s[2];
        sig += fit * fit;
        err += (x[from + i] - fit) * (x[from + i] - fit);
    }
    return 10 * std::log10(sig / (err > 0 ? err : 1e-9));
}

// SNR in dB of x against the reference ref over ref's samples [from, from + count), x shifted
// by `lag` (x[i + lag] is compared with ref[i]).
inline double SnrDb(const std::vector<i16>& ref, const std::vector<i16>& x, size_t from, size_t count, long lag = 0)
{
    double sig = 0, err = 0;
    for (size_t i = from; i < from + count; i++) {
        double r = ref[i];
        double d = double(x[size_t(long(i) + lag)]) - r;
        sig += r * r;
        err += d * d;
    }
    return 10 * std::log10(sig / (err > 0 ? err : 1e-9));
}

}  // namespace signal_util

#pragma once
// Discrete Fourier transform for the signal-processing tests: sizes whose only prime factors are
// 2 and 3 (recursive decimation in time), and amplitude spectra of real signals.
#include <cmath>
#include <complex>
#include <vector>

namespace spectrum {

using Complex = std::complex<double>;

// In place; x.size() must be 2^a 3^b.
inline void Fft(std::vector<Complex>& x)
{
    size_t n = x.size();
    if (n <= 1)
        return;
    size_t radix = n % 2 == 0 ? 2 : 3;
    size_t m = n / radix;
    std::vector<std::vector<Complex>> parts(radix, std::vector<Complex>(m));
    for (size_t i = 0; i < n; i++)
        parts[i % radix][i / radix] = x[i];
    for (auto& p : parts)
        Fft(p);
    for (size_t k = 0; k < n; k++) {
        Complex step = std::polar(1.0, -2 * M_PI * double(k) / double(n)), twiddle = 1, sum = 0;
        for (size_t r = 0; r < radix; r++, twiddle *= step)
            sum += parts[r][k % m] * twiddle;
        x[k] = sum;
    }
}

// Amplitudes of bins 0 .. n/2 of a real signal, scaled so that a sine of amplitude a on an exact
// bin reads a. With `hann`, the signal is windowed first (a tone on an exact bin then leaks into
// its two neighbours only).
template <typename T>
std::vector<double> Amplitudes(const std::vector<T>& x, bool hann)
{
    size_t n = x.size();
    std::vector<Complex> c(n);
    for (size_t i = 0; i < n; i++)
        c[i] = double(x[i]) * (hann ? 1 - std::cos(2 * M_PI * double(i) / double(n)) : 1.0);
    Fft(c);
    std::vector<double> a(n / 2 + 1);
    for (size_t k = 0; k < a.size(); k++)
        a[k] = 2 * std::abs(c[k]) / double(n);
    return a;
}

inline double Db(double ratio)
{
    return 20 * std::log10(ratio + 1e-300);
}

}  // namespace spectrum

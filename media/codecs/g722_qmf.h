#pragma once
// Quadrature mirror filters between the 16 kHz signal and the two 8 kHz sub-bands, inline:
// they run once per sample pair.
#include <cstring>

#include "media/codecs/g722_blocks.h"

namespace g722 {

// Pushes a pair into a delay line kept newest first and returns the sum (even + odd
// coefficients) and the difference (even - odd). The products cannot leave 32 bits: the
// coefficients' magnitudes sum to 12964. The shifted line is built in a local and copied back
// whole: a loop shifting in place becomes a call to memmove.
inline void QmfFilter(i16 delay[24], i16 older, i16 newer, i32* sum, i32* diff)
{
    i16 line[24];
    line[0] = newer;
    line[1] = older;
    memcpy(line + 2, delay, 22 * sizeof(i16));
    i32 s = 0, d = 0;
    for (int i = 0; i < 24; i++) {
        s += i32(kQmfCoef[i]) * line[i];
        d += i32(kQmfCoefAlternating[i]) * line[i];
    }
    memcpy(delay, line, sizeof(line));
    *sum = s;
    *diff = d;
}

}  // namespace g722

// Transmit QMF: x1 is the newer of the two 16 kHz samples.
inline void G722Qmf(i16 x0, i16 x1, i16* xl, i16* xh, i16 delay[24])
{
    using namespace basic_op::g191;
    Word32 s, d;
    g722::QmfFilter(delay, x0, x1, &s, &d);
    *xl = G722Limit(saturate(s >> 15));
    *xh = G722Limit(saturate(d >> 15));
}

namespace g722 {

// Sum and difference of the filter over a line in time order, which is never shifted: the pair
// ends at window[23] and window[0] is the oldest sample the filter reaches. The coefficients are
// symmetric, so reversed they are the same; the alternating ones change sign when reversed.
inline void QmfWindow(const i16 window[24], i32* sum, i32* diff)
{
    i32 s = 0, a = 0;
    for (int i = 0; i < 24; i++) {
        s += i32(kQmfCoef[i]) * window[i];
        a += i32(kQmfCoefAlternating[i]) * window[i];
    }
    *sum = s;
    *diff = -a;
}

// The two outputs of the receive filter: even sum (s + d) / 2 and odd sum (s - d) / 2, both
// exact.
inline void QmfRxOutputs(i32 s, i32 d, i16* out0, i16* out1)
{
    using namespace basic_op::g191;
    *out0 = extract_h(L_shl((s + d) >> 1, 4));
    *out1 = extract_h(L_shl((s - d) >> 1, 4));
}

}  // namespace g722

// Transmit QMF over a line in time order (g722::QmfWindow).
inline void G722QmfWindow(const i16 window[24], i16* xl, i16* xh)
{
    using namespace basic_op::g191;
    i32 s, d;
    g722::QmfWindow(window, &s, &d);
    *xl = G722Limit(saturate(s >> 15));
    *xh = G722Limit(saturate(d >> 15));
}

// Receive QMF: two 16 kHz samples from one low-band and one high-band sample.
inline void G722QmfRx(i16 rl, i16 rh, i16* out0, i16* out1, G722State* st)
{
    using namespace basic_op::g191;
    Word32 s, d;
    g722::QmfFilter(st->qmfRxDelay, add(rl, rh), sub(rl, rh), &s, &d);
    g722::QmfRxOutputs(s, d, out0, out1);
}

// The receive QMF over a block of count pairs (at most 160): out receives 2 * count samples.
void G722QmfRxBlock(const i16* rl, const i16* rh, i32 count, i16* out, G722State* st);

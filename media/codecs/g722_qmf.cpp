#include "media/codecs/g722_qmf.h"

#include "media/codecs/basic_op_g191.h"
#include "media/codecs/g722_band.h"
#include "media/codecs/g722_tables.h"

using namespace basic_op::g191;

namespace {

// Pushes a pair into a delay line kept newest first and returns the sum (even + odd
// coefficients) and the difference (even - odd). The products cannot leave 32 bits: the
// coefficients' magnitudes sum to 12964.
inline void Filter(i16 delay[24], i16 older, i16 newer, Word32* sum, Word32* diff)
{
    for (int i = 23; i >= 2; i--)  // short enough that a call to memmove would cost more
        delay[i] = delay[i - 2];
    delay[1] = older;
    delay[0] = newer;
    Word32 s = 0, d = 0;
    for (int i = 0; i < 24; i++) {
        s += Word32(g722::kQmfCoef[i]) * delay[i];
        d += Word32(g722::kQmfCoefAlternating[i]) * delay[i];
    }
    *sum = s;
    *diff = d;
}

}  // namespace

void G722Qmf(i16 x0, i16 x1, i16* xl, i16* xh, i16 delay[24])
{
    Word32 s, d;
    Filter(delay, x0, x1, &s, &d);
    *xl = G722Limit(saturate(s >> 15));
    *xh = G722Limit(saturate(d >> 15));
}

void G722QmfRx(i16 rl, i16 rh, i16* out0, i16* out1, G722State* st)
{
    Word32 s, d;
    Filter(st->qmfRxDelay, add(rl, rh), sub(rl, rh), &s, &d);
    // Even sum (s + d) / 2 and odd sum (s - d) / 2, both exact.
    *out0 = extract_h(L_shl((s + d) >> 1, 4));
    *out1 = extract_h(L_shl((s - d) >> 1, 4));
}

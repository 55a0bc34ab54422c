#include "media/codecs/g722_qmf.h"

#include <cstring>

#include "media/codecs/basic_op_g191.h"
#include "media/codecs/g722_band.h"
#include "media/codecs/g722_tables.h"

using namespace basic_op::g191;

namespace {

// Pushes a pair into a delay line kept newest first, then filters it with the even and the odd
// coefficients. The products cannot leave 32 bits: the coefficients' magnitudes sum to 12964.
inline void Filter(i16 delay[24], i16 older, i16 newer, Word32* even, Word32* odd)
{
    memmove(delay + 2, delay, 22 * sizeof(i16));
    delay[1] = older;
    delay[0] = newer;
    Word32 a = 0, b = 0;
    for (int i = 0; i < 24; i += 2) {
        a += Word32(g722::kQmfCoef[i]) * delay[i];
        b += Word32(g722::kQmfCoef[i + 1]) * delay[i + 1];
    }
    *even = a;
    *odd = b;
}

}  // namespace

void G722Qmf(i16 x0, i16 x1, i16* xl, i16* xh, i16 delay[24])
{
    Word32 a, b;
    Filter(delay, x0, x1, &a, &b);
    *xl = G722Limit(saturate(L_add(a, b) >> 15));
    *xh = G722Limit(saturate(L_sub(a, b) >> 15));
}

void G722QmfRx(i16 rl, i16 rh, i16* out0, i16* out1, G722State* s)
{
    Word32 a, b;
    Filter(s->qmfRxDelay, add(rl, rh), sub(rl, rh), &a, &b);
    *out0 = extract_h(L_shl(a, 4));
    *out1 = extract_h(L_shl(b, 4));
}

#pragma once
// Logarithm, power and inverse square root by table interpolation (shared by both operator sets).
#include "media/codecs/basic_op.h"

namespace basic_op {

// log2(L) = exponent + fraction / 32768 (fraction Q15); both 0 for L <= 0.
void Log2(Word32 L, Word16* exponent, Word16* fraction);

// 2^(exponent + fraction / 32768), fraction Q15, exponent 0 .. 30.
Word32 Pow2(Word16 exponent, Word16 fraction);

// 1 / sqrt(L) in Q30; 0x3FFFFFFF for L <= 0.
Word32 Inv_sqrt(Word32 L);

}  // namespace basic_op

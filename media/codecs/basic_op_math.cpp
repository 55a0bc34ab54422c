#include "media/codecs/basic_op_math.h"

#include "media/codecs/basic_op_g729.h"
#include "media/codecs/basic_op_tables.h"

namespace basic_op {

using namespace basic_op::g729;

namespace {

// Linear interpolation between table[i] and table[i + 1] by a (Q15), result in Q31.
Word32 Interpolate(const Word16* table, Word16 i, Word16 a)
{
    Word16 step = sub(table[i], table[i + 1]);
    return L_msu(L_deposit_h(table[i]), step, a);
}

}  // namespace

void Log2(Word32 L, Word16* exponent, Word16* fraction)
{
    if (L <= 0) {
        *exponent = 0;
        *fraction = 0;
        return;
    }
    Word16 shifts = norm_l(L);
    L = L_shl(L, shifts);
    *exponent = sub(30, shifts);
    // Bits 25..30 index the table, bits 10..24 interpolate.
    L = L_shr(L, 9);
    Word16 i = sub(extract_h(L), 32);
    Word16 a = Word16(extract_l(L_shr(L, 1)) & 0x7FFF);
    *fraction = extract_h(Interpolate(kLog2Table, i, a));
}

Word32 Pow2(Word16 exponent, Word16 fraction)
{
    // Bits 10..14 of the fraction index the table, bits 0..9 interpolate.
    Word32 L = L_mult(fraction, 32);
    Word16 i = extract_h(L);
    Word16 a = Word16(extract_l(L_shr(L, 1)) & 0x7FFF);
    return L_shr_r(Interpolate(kPow2Table, i, a), sub(30, exponent));
}

Word32 Inv_sqrt(Word32 L)
{
    if (L <= 0)
        return 0x3FFFFFFF;
    Word16 shifts = norm_l(L);
    L = L_shl(L, shifts);
    Word16 exp = sub(30, shifts);
    if ((exp & 1) == 0)  // even exponent: the mantissa goes to 0.25 .. 0.5
        L = L_shr(L, 1);
    exp = add(shr(exp, 1), 1);
    L = L_shr(L, 9);
    Word16 i = sub(extract_h(L), 16);
    Word16 a = Word16(extract_l(L_shr(L, 1)) & 0x7FFF);
    return L_shr(Interpolate(kInvSqrtTable, i, a), exp);
}

}  // namespace basic_op

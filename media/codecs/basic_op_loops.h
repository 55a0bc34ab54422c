#pragma once
// Accumulation loops that report saturation instead of setting a global overflow flag.
#include "media/codecs/basic_op.h"

namespace basic_op {

// acc = L_mac(acc, x[i], y[i]) for i < n; 1 if any product or sum saturated, else 0.
Word16 MacWithOverflow(const Word16* x, const Word16* y, Word32 n, Word32* acc);

// As MacWithOverflow with x[i] shifted left by sx and y[i] by sy first (right by the negated
// count when negative), as plain shifts of the sign-extended values; the doubled product of
// the shifted values is saturated to 32 bits before it is added.
Word16 MacShiftedWithOverflow(const Word16* x, const Word16* y, Word32 n, Word32* acc, Word16 sx, Word16 sy);

// acc = acc + x[i] * y[i] (not doubled) with saturating sums; 1 if any sum saturated.
Word16 Mac0WithOverflow(const Word16* x, const Word16* y, Word32 n, Word32* acc);

// The two loops of the G.711 concealment's pitch search are inline: with its constant lengths
// the compiler unrolls and vectorises them.

// Plain 32-bit sum of x[i] * y[i], wrapping; the caller scales the operands so it cannot.
inline Word32 PlcDotProduct(const Word16* x, const Word16* y, Word32 n)
{
    u32 sum = 0;
    for (Word32 i = 0; i < n; i++)
        sum += u32(Word32(x[i]) * y[i]);
    return Word32(sum);
}

// Sum of 2 * x[i] * y[i] in 40 bits without saturation: low32 = bits 0..31, high8 = bits 32..39
// (signed).
inline void PlcCorrelation40(const Word16* x, const Word16* y, Word32 n, Word32* low32, Word16* high8)
{
    // y is split at bit 8: over at most 128 terms both partial sums fit 32 bits, so the products
    // stay 16 x 16 bits, which the compiler vectorises.
    i64 sum = 0;
    for (Word32 i = 0; i < n;) {
        const Word32 m = n - i < 128 ? n - i : 128;
        Word32 high = 0, low = 0;
        for (Word32 k = 0; k < m; k++) {
            high += Word32(x[i + k]) * Word16(y[i + k] >> 8);
            low += Word32(x[i + k]) * Word16(y[i + k] & 255);
        }
        sum += i64(high) * 256 + low;
        i += m;
    }
    // Twice the sum, keeping 40 bits as the accumulator would.
    u64 bits = (u64(sum) << 1) & 0xFFFFFFFFFFull;
    *low32 = Word32(u32(bits));
    *high8 = Word16(i8(u8(bits >> 32)));
}

}  // namespace basic_op

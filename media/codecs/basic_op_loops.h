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

// Plain 32-bit sum of x[i] * y[i], wrapping; the caller scales the operands so it cannot.
Word32 PlcDotProduct(const Word16* x, const Word16* y, Word32 n);

// Sum of 2 * x[i] * y[i] in 40 bits without saturation: low32 = bits 0..31, high8 = bits 32..39
// (signed).
void PlcCorrelation40(const Word16* x, const Word16* y, Word32 n, Word32* low32, Word16* high8);

}  // namespace basic_op

#pragma once
// The later operator set (2005 tools library) used by the G.722 coder and its concealment.
// Shift counts below -16 (16-bit) or -32 (32-bit) are clamped before they are negated.
#include "media/codecs/basic_op.h"
#include "media/codecs/basic_op_loops.h"
#include "media/codecs/basic_op_math.h"

namespace basic_op::g191 {

using namespace basic_op;

inline Word16 shl(Word16 x, Word16 n)
{
    if (n < 0)
        return detail::ShrArith16(x, n < -16 ? 16 : -n);
    return detail::ShlSat16(x, n);
}

inline Word16 shr(Word16 x, Word16 n)
{
    if (n < 0)
        return detail::ShlSat16(x, n < -16 ? 16 : -n);
    return detail::ShrArith16(x, n);
}

// Shifts bit by bit in the published form; the result equals the saturated shift.
inline Word32 L_shl(Word32 L, Word16 n)
{
    if (n <= 0)
        return detail::ShrArith32(L, n < -32 ? 32 : -n);
    return detail::ShlSat32(L, n);
}

inline Word32 L_shr(Word32 L, Word16 n)
{
    if (n < 0)
        return detail::ShlSat32(L, n < -32 ? 32 : -n);
    return detail::ShrArith32(L, n);
}

// 15-step restoring division: 0 if num is 0, 32767 once num reaches den.
inline Word16 div_s(Word16 num, Word16 den)
{
    if (num == 0)
        return 0;
    if (num == den)
        return MAX_16;
    i64 rem = num;  // wide: a den outside the domain must not overflow it
    Word32 q = 0;
    for (int i = 0; i < 15; i++) {
        q <<= 1;
        rem <<= 1;
        if (rem >= den) {
            rem -= den;
            q++;
        }
    }
    return Word16(q);
}

inline Word16 i_mult(Word16 a, Word16 b) { return saturate(Word32(a) * b); }

inline Word32 Div_32(Word32 L_num, Word16 den_hi, Word16 den_lo) { return Div32Newton<div_s>(L_num, den_hi, den_lo); }

}  // namespace basic_op::g191

#pragma once
// The operator set of the G.729 coder: the shared operators plus its own shifts and division.
#include "media/codecs/basic_op.h"
#include "media/codecs/basic_op_loops.h"
#include "media/codecs/basic_op_math.h"

namespace basic_op::g729 {

using namespace basic_op;

// A negative count shifts the other way. Left: n >= 16, or a result out of range, saturates by
// the sign of x. Right: n >= 15 leaves only the sign (-1 or 0).
inline Word16 shl(Word16 x, Word16 n) { return n < 0 ? detail::ShrArith16(x, -Word32(n)) : detail::ShlSat16(x, n); }
inline Word16 shr(Word16 x, Word16 n) { return n < 0 ? detail::ShlSat16(x, -Word32(n)) : detail::ShrArith16(x, n); }

inline Word32 L_shl(Word32 L, Word16 n) { return n <= 0 ? detail::ShrArith32(L, -Word32(n)) : detail::ShlSat32(L, n); }
inline Word32 L_shr(Word32 L, Word16 n) { return n < 0 ? detail::ShlSat32(L, -Word32(n)) : detail::ShrArith32(L, n); }

// Arithmetic right shift rounded by the last bit shifted out.
inline Word16 shr_r(Word16 x, Word16 n)
{
    if (n > 15)
        return 0;
    Word16 r = shr(x, n);
    if (n > 0 && (x & (1 << (n - 1))))
        r++;
    return r;
}

inline Word32 L_shr_r(Word32 L, Word16 n)
{
    if (n > 31)
        return 0;
    Word32 r = L_shr(L, n);
    if (n > 0 && (L & (Word32(1) << (n - 1))))
        r++;
    return r;
}

// (num * 32768) / den for 0 <= num < den; 32767 when num reaches den.
// Outside that domain (num > den, den <= 0) it also gives 32767 rather than divide by zero.
inline Word16 div_s(Word16 num, Word16 den)
{
    if (num == 0)
        return 0;
    if (num >= den || den <= 0)
        return MAX_16;
    return Word16((Word32(num) << 15) / den);
}

inline Word32 Div_32(Word32 L_num, Word16 den_hi, Word16 den_lo) { return Div32Newton<div_s>(L_num, den_hi, den_lo); }

}  // namespace basic_op::g729

#pragma once
// Saturating 16/32-bit fixed-point operators shared by both operator sets of the speech codecs.
// There is no overflow flag: every operator saturates silently, so codec instances share no
// mutable state. The shift and division operators, which differ between the two sets, live in
// basic_op_g729.h (namespace basic_op::g729) and basic_op_g191.h (namespace basic_op::g191);
// a codec includes one of those and writes `using namespace basic_op::g729;` (or g191).
#include "sdk/common/base/types.h"

namespace basic_op {

typedef i16 Word16;
typedef i32 Word32;

constexpr Word16 MAX_16 = 32767;
constexpr Word16 MIN_16 = -32768;
constexpr Word32 MAX_32 = 0x7FFFFFFF;
constexpr Word32 MIN_32 = -MAX_32 - 1;

inline Word16 saturate(Word32 x)
{
    return x > MAX_16 ? MAX_16 : (x < MIN_16 ? MIN_16 : static_cast<Word16>(x));
}

inline Word32 L_saturate(i64 x)
{
    return x > MAX_32 ? MAX_32 : (x < MIN_32 ? MIN_32 : static_cast<Word32>(x));
}

inline Word16 add(Word16 a, Word16 b) { return saturate(Word32(a) + b); }
inline Word16 sub(Word16 a, Word16 b) { return saturate(Word32(a) - b); }
inline Word16 negate(Word16 x) { return x == MIN_16 ? MAX_16 : Word16(-x); }
inline Word16 abs_s(Word16 x) { return x == MIN_16 ? MAX_16 : Word16(x < 0 ? -x : x); }
inline Word16 extract_h(Word32 L) { return Word16(L >> 16); }
inline Word16 extract_l(Word32 L) { return Word16(L); }

inline Word32 L_add(Word32 a, Word32 b)
{
    Word32 r;
    if (__builtin_add_overflow(a, b, &r))
        return a < 0 ? MIN_32 : MAX_32;
    return r;
}

inline Word32 L_sub(Word32 a, Word32 b)
{
    Word32 r;
    if (__builtin_sub_overflow(a, b, &r))
        return a < 0 ? MIN_32 : MAX_32;
    return r;
}

inline Word32 L_negate(Word32 L) { return L == MIN_32 ? MAX_32 : -L; }
inline Word32 L_abs(Word32 L) { return L == MIN_32 ? MAX_32 : (L < 0 ? -L : L); }
inline Word32 L_deposit_h(Word16 x) { return Word32(u32(u16(x)) << 16); }
inline Word32 L_deposit_l(Word16 x) { return x; }

// Adds 0x8000 with saturation, then keeps the upper half.
inline Word16 round(Word32 L) { return extract_h(L_add(L, 0x8000)); }

// Only -32768 * -32768 leaves the range; it gives 32767.
inline Word16 mult(Word16 a, Word16 b) { return saturate((Word32(a) * b) >> 15); }
inline Word16 mult_r(Word16 a, Word16 b) { return saturate((Word32(a) * b + 0x4000) >> 15); }

inline Word32 L_mult(Word16 a, Word16 b)
{
    Word32 p = Word32(a) * b;
    return p == 0x40000000 ? MAX_32 : p * 2;
}

inline Word32 L_mac(Word32 L, Word16 a, Word16 b) { return L_add(L, L_mult(a, b)); }
inline Word32 L_msu(Word32 L, Word16 a, Word16 b) { return L_sub(L, L_mult(a, b)); }

// Left shifts that normalise the value; 0 for 0.
inline Word16 norm_s(Word16 x)
{
    if (x == 0)
        return 0;
    if (x == -1)
        return 15;
    u32 m = u32(x < 0 ? ~x : x);  // 1 .. 0x7FFF
    return Word16(__builtin_clz(m) - 17);
}

inline Word16 norm_l(Word32 L)
{
    if (L == 0)
        return 0;
    if (L == -1)
        return 31;
    u32 m = u32(L < 0 ? ~L : L);
    return Word16(__builtin_clz(m) - 1);
}

// Shift kernels for non-negative counts; the operator sets differ only in negative counts.
namespace detail {

inline Word16 ShlSat16(Word16 x, Word32 n)
{
    if (x == 0)
        return 0;
    if (n >= 16)
        return x > 0 ? MAX_16 : MIN_16;
    Word32 r = Word32(x) * (Word32(1) << n);
    return r != Word16(r) ? (x > 0 ? MAX_16 : MIN_16) : Word16(r);
}

inline Word16 ShrArith16(Word16 x, Word32 n) { return n >= 15 ? Word16(x < 0 ? -1 : 0) : Word16(x >> n); }

inline Word32 ShlSat32(Word32 L, Word32 n)
{
    if (L == 0)
        return 0;
    if (n >= 32)
        return L > 0 ? MAX_32 : MIN_32;
    return L_saturate(i64(L) * (i64(1) << n));
}

inline Word32 ShrArith32(Word32 L, Word32 n) { return n >= 31 ? (L < 0 ? -1 : 0) : (L >> n); }

}  // namespace detail

// Double-precision form (DPF): L = hi * 2^16 + lo * 2, lo in 0 .. 32767.
// The G.191 set computes lo as extract_l(L_msu(L_shr(L, 1), hi, 16384)); the values are equal.
inline void L_Extract(Word32 L, Word16* hi, Word16* lo)
{
    *hi = extract_h(L);
    *lo = Word16((L & 0xFFFF) >> 1);
}

inline Word32 L_Comp(Word16 hi, Word16 lo) { return L_mac(L_deposit_h(hi), lo, 1); }

inline Word32 Mpy_32(Word16 hi1, Word16 lo1, Word16 hi2, Word16 lo2)
{
    Word32 L = L_mult(hi1, hi2);
    L = L_mac(L, mult(hi1, lo2), 1);
    return L_mac(L, mult(lo1, hi2), 1);
}

inline Word32 Mpy_32_16(Word16 hi, Word16 lo, Word16 n) { return L_mac(L_mult(hi, n), mult(lo, n), 1); }

inline void Set_zero(Word16* x, Word32 n)
{
    for (Word32 i = 0; i < n; i++)
        x[i] = 0;
}

inline void Copy(const Word16* x, Word16* y, Word32 n)
{
    for (Word32 i = 0; i < n; i++)
        y[i] = x[i];
}

// 1/den in Q29 by one Newton step from div_s(0x3FFF, den_hi), then L_num / den in Q31.
// Each operator set instantiates it with its own div_s (den must be normalised, den_hi >= 0x4000).
template <Word16 (*DivS)(Word16, Word16)>
Word32 Div32Newton(Word32 L_num, Word16 den_hi, Word16 den_lo)
{
    Word16 approx = DivS(0x3FFF, den_hi);                                // Q14
    Word32 L = L_sub(MAX_32, Mpy_32_16(den_hi, den_lo, approx));       // 2 - den * approx, Q30
    Word16 hi, lo;
    L_Extract(L, &hi, &lo);
    L = Mpy_32_16(hi, lo, approx);                                      // 1/den, Q29
    Word16 n_hi, n_lo;
    L_Extract(L, &hi, &lo);
    L_Extract(L_num, &n_hi, &n_lo);
    return detail::ShlSat32(Mpy_32(n_hi, n_lo, hi, lo), 2);             // Q29 -> Q31
}

}  // namespace basic_op

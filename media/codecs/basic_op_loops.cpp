#include "media/codecs/basic_op_loops.h"

namespace basic_op {

namespace {

// acc += p with saturation; returns true when it saturated.
inline bool AddSat(Word32* acc, Word32 p)
{
    Word32 r;
    if (__builtin_add_overflow(*acc, p, &r)) {
        *acc = *acc < 0 ? MIN_32 : MAX_32;
        return true;
    }
    *acc = r;
    return false;
}

inline i64 ShiftSigned(Word16 v, Word16 s)
{
    // Beyond these counts the result no longer changes (0/-1) or always saturates.
    if (s >= 0)
        return i64(v) * (i64(1) << (s > 32 ? 32 : s));
    return i64(v) >> (s < -31 ? 31 : -s);
}

}  // namespace

Word16 MacWithOverflow(const Word16* x, const Word16* y, Word32 n, Word32* acc)
{
    bool overflow = false;
    Word32 a = *acc;
    for (Word32 i = 0; i < n; i++) {
        Word32 p = Word32(x[i]) * y[i];
        if (p == 0x40000000) {
            overflow = true;
            overflow |= AddSat(&a, MAX_32);
        } else {
            overflow |= AddSat(&a, p * 2);
        }
    }
    *acc = a;
    return overflow ? 1 : 0;
}

Word16 MacShiftedWithOverflow(const Word16* x, const Word16* y, Word32 n, Word32* acc, Word16 sx, Word16 sy)
{
    bool overflow = false;
    Word32 a = *acc;
    for (Word32 i = 0; i < n; i++) {
        i64 xs = ShiftSigned(x[i], sx);
        i64 ys = ShiftSigned(y[i], sy);
        // |xs|, |ys| < 2^48 after the clamps; the product only needs its saturated value.
        __int128 p = __int128(xs) * ys * 2;
        Word32 p32 = p > MAX_32 ? MAX_32 : (p < MIN_32 ? MIN_32 : Word32(p));
        overflow |= p32 != p;
        overflow |= AddSat(&a, p32);
    }
    *acc = a;
    return overflow ? 1 : 0;
}

Word16 Mac0WithOverflow(const Word16* x, const Word16* y, Word32 n, Word32* acc)
{
    bool overflow = false;
    Word32 a = *acc;
    for (Word32 i = 0; i < n; i++)
        overflow |= AddSat(&a, Word32(x[i]) * y[i]);
    *acc = a;
    return overflow ? 1 : 0;
}

}  // namespace basic_op

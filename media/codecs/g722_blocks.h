#pragma once
// The Recommendation's blocks, inline: they run several times per sample.
#include "media/codecs/basic_op_g191.h"
#include "media/codecs/g722_state.h"
#include "media/codecs/g722_tables.h"

constexpr i16 kG722Pole1Limit = 15360;

namespace g722 {
// Magnitude in the one's-complement form of the quantizers: -x - 1 for negative x.
inline i16 QuantMagnitude(i16 e)
{
    using namespace basic_op::g191;
    return e < 0 ? i16(~e) : e;
}

// mult() where one factor can never be -32768 (a table entry, a constant, a scale factor or a
// bounded coefficient): the product cannot saturate, so the check is left out.
inline i16 MulQ15(i16 a, i16 b) { return i16((i32(a) * b) >> 15); }
}  // namespace g722

// Predictor of one band: coefficients, delay lines and estimates.
struct G722Predictor {
    i16* a;
    i16* b;
    i16* d;
    i16* p;
    i16* r;
    i16* sp;
    i16* sz;
    i16* s;
};

// QUANTL: 6-bit low-band quantizer
inline i16 G722QuantizeLow(i16 el, i16 detl)
{
    using namespace basic_op::g191;
    // First level (1 .. 29) whose decision value exceeds the magnitude, else 30: the decision
    // values grow with the level, so that is 1 + the number of them at or below the magnitude.
    // All 32 table entries are compared without a branch, which the compiler vectorises;
    // entries 0, 30 and 31 are 0 and always count.
    Word16 wd = g722::QuantMagnitude(el);
    int below = 0;
    for (int k = 0; k < 32; k++)
        below += g722::MulQ15(g722::kQuantLowLevels8[k], detl) <= wd;
    return g722::kQuantLowCode[el >= 0][below - 2];
}

// INVQAL: 4-bit inverse quantizer of the predictor path
inline i16 G722InvQuantLow(i16 il, i16 detl)
{
    using namespace basic_op::g191;
    return g722::MulQ15(detl, g722::kInvQuantLow4[il >> 2]);
}

// INVQBL: output inverse quantizer, 6, 5 or 4 bits by mode
inline i16 G722InvQuantLowMode(i16 il, i16 detl, i16 mode)
{
    using namespace basic_op::g191;
    switch (mode) {
    case 2:
        return g722::MulQ15(detl, g722::kInvQuantLow5[il >> 1]);
    case 3:
        return g722::MulQ15(detl, g722::kInvQuantLow4[il >> 2]);
    default:
        return g722::MulQ15(detl, g722::kInvQuantLow6[il & 63]);
    }
}

// LOGSCL
inline i16 G722LogScaleLow(i16 il, i16 nbl)
{
    using namespace basic_op::g191;
    Word16 nbpl = add(g722::MulQ15(nbl, 32512), g722::kLogScaleWeightLow[il >> 2]);
    return nbpl < 0 ? 0 : (nbpl > 18432 ? 18432 : nbpl);
}

// SCALEL
inline i16 G722ScaleLow(i16 nbl)
{
    using namespace basic_op::g191;
    return g722::kScaleTable[(shr(nbl, 6) & 511) + 64];
}

// LOGSCH
inline i16 G722LogScaleHigh(i16 ih, i16 nbh)
{
    using namespace basic_op::g191;
    Word16 nbph = add(g722::MulQ15(nbh, 32512), g722::kLogScaleWeightHigh[ih & 3]);
    return nbph < 0 ? 0 : (nbph > 22528 ? 22528 : nbph);
}

// SCALEH
inline i16 G722ScaleHigh(i16 nbh)
{
    using namespace basic_op::g191;
    return g722::kScaleTable[shr(nbh, 6) & 511];
}

// QUANTH
inline i16 G722QuantizeHigh(i16 eh, i16 deth)
{
    using namespace basic_op::g191;
    Word16 wd = g722::QuantMagnitude(eh);
    Word16 decis = g722::MulQ15(564 << 3, deth);
    return g722::kQuantHighCode[eh >= 0][wd >= decis ? 2 : 1];
}

// INVQAH
inline i16 G722InvQuantHigh(i16 ih, i16 deth)
{
    using namespace basic_op::g191;
    return g722::MulQ15(deth, g722::kInvQuantHigh[ih & 3]);
}

// UPZERO, then shifts the difference line
inline void G722UpdateZeros(i16 dlt[7], i16 bl[7])
{
    using namespace basic_op::g191;
    Word16 step = dlt[0] == 0 ? 0 : 128;
    Word16 sg0 = shr(dlt[0], 15);
    for (int i = 6; i > 0; i--) {
        Word16 wd2 = shr(dlt[i], 15) == sg0 ? step : negate(step);
        bl[i] = add(wd2, g722::MulQ15(bl[i], 32640));
        dlt[i] = dlt[i - 1];
    }
}

// UPPOL2
inline void G722UpdatePole2(i16 al[3], const i16 plt[3])
{
    using namespace basic_op::g191;
    Word16 sg0 = shr(plt[0], 15);
    Word16 wd1 = shl(al[1], 2);
    Word16 wd2 = sg0 == shr(plt[1], 15) ? negate(wd1) : wd1;
    wd2 = shr(wd2, 7);
    Word16 wd3 = sg0 == shr(plt[2], 15) ? 128 : -128;
    Word16 apl2 = add(add(wd2, wd3), g722::MulQ15(al[2], 32512));
    al[2] = apl2 > 12288 ? 12288 : (apl2 < -12288 ? -12288 : apl2);
}

// UPPOL1 with the first-pole limit, then shifts the partial line
inline void G722UpdatePole1(i16 al[3], i16 plt[3], i16 limit)
{
    using namespace basic_op::g191;
    Word16 wd1 = shr(plt[0], 15) == shr(plt[1], 15) ? 192 : -192;
    Word16 apl1 = add(wd1, g722::MulQ15(al[1], 32640));
    Word16 wd3 = sub(limit, al[2]);
    if (apl1 > wd3)
        apl1 = wd3;
    else if (apl1 < negate(wd3))
        apl1 = negate(wd3);
    al[1] = apl1;
    plt[2] = plt[1];
    plt[1] = plt[0];
}

// FILTEZ. The differences come from the inverse quantizers, whose scale factors stay at or
// below 16384, so they stay within +-10228: doubling them needs no saturation, and the
// doubled value is never -32768.
inline i16 G722FilterZeros(const i16 dlt[7], const i16 bl[7])
{
    using namespace basic_op::g191;
    Word16 sz = 0;
    for (int i = 6; i > 0; i--)
        sz = add(sz, g722::MulQ15(i16(2 * dlt[i]), bl[i]));
    return sz;
}

// FILTEP, after shifting the reconstructed line
inline i16 G722FilterPoles(i16 rlt[3], const i16 al[3])
{
    using namespace basic_op::g191;
    rlt[2] = rlt[1];
    rlt[1] = rlt[0];
    Word16 wd1 = g722::MulQ15(al[1], add(rlt[1], rlt[1]));
    Word16 wd2 = g722::MulQ15(al[2], add(rlt[2], rlt[2]));
    return add(wd1, wd2);
}

// LIMIT
inline i16 G722Limit(i16 x)
{
    using namespace basic_op::g191;
    return x > 16383 ? 16383 : (x < -16384 ? -16384 : x);
}

inline i16 G722Lshr(i16 a, i16 n);

// Logical shifts on 16 bits; a negative count shifts the other way, 16 or more gives 0.
inline i16 G722Lshl(i16 a, i16 n)
{
    using namespace basic_op::g191;
    if (n < 0)
        return G722Lshr(a, Word16(-n));
    return n >= 16 ? 0 : Word16(u16(a) << n);
}

inline i16 G722Lshr(i16 a, i16 n)
{
    using namespace basic_op::g191;
    if (n < 0)
        return G722Lshl(a, Word16(-n));
    return n >= 16 ? 0 : Word16(u16(a) >> n);
}

// UPZERO and FILTEZ in one pass: the zero predictor's output is summed in FILTEZ's order as
// each coefficient is updated and the difference line shifted. The poles do not depend on it.
// Products as in FILTEZ.
inline i16 G722UpdateFilterZeros(i16 dlt[7], i16 bl[7])
{
    using namespace basic_op::g191;
    Word16 step = dlt[0] == 0 ? 0 : 128;
    Word16 sg0 = shr(dlt[0], 15);
    Word16 sz = 0;
    for (int i = 6; i > 0; i--) {
        Word16 wd2 = shr(dlt[i], 15) == sg0 ? step : negate(step);
        bl[i] = add(wd2, g722::MulQ15(bl[i], 32640));
        dlt[i] = dlt[i - 1];
        sz = add(sz, g722::MulQ15(i16(2 * dlt[i]), bl[i]));
    }
    return sz;
}

// Adaptation shared by both bands once d[0], p[0] and r[0] are set: zeros, poles, estimates.
inline G722Predictor G722LowPredictor(G722State* s)
{
    using namespace basic_op::g191;
    return {s->al, s->bl, s->dlt, s->plt, s->rlt, &s->spl, &s->szl, &s->sl};
}

inline G722Predictor G722HighPredictor(G722State* s)
{
    using namespace basic_op::g191;
    return {s->ah, s->bh, s->dh, s->ph, s->rh, &s->sph, &s->szh, &s->sh};
}

inline void G722Adapt(const G722Predictor& p, i16 pole1Limit)
{
    using namespace basic_op::g191;
    *p.sz = G722UpdateFilterZeros(p.d, p.b);
    G722UpdatePole2(p.a, p.p);
    G722UpdatePole1(p.a, p.p, pole1Limit);
    *p.sp = G722FilterPoles(p.r, p.a);
    *p.s = add(*p.sp, *p.sz);
}


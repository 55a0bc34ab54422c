#include "media/codecs/g722_band.h"

#include <cstring>

#include "media/codecs/basic_op_g191.h"
#include "media/codecs/g722_tables.h"

using namespace basic_op::g191;
using namespace g722;

namespace {

// Magnitude in the one's-complement form of the quantizers: -x - 1 for negative x.
inline Word16 QuantMagnitude(Word16 e) { return e < 0 ? Word16(~e) : e; }

}  // namespace

i16 G722QuantizeLow(i16 el, i16 detl)
{
    Word16 wd = QuantMagnitude(el);
    Word16 level = 1;
    for (; level < 30; level++) {
        Word16 decis = mult(shl(kQuantLowLevels[level], 3), detl);
        if (wd < decis)
            break;
    }
    return kQuantLowCode[el >= 0][level];
}

i16 G722InvQuantLow(i16 il, i16 detl) { return mult(detl, kInvQuantLow4[shr(il, 2)]); }

i16 G722InvQuantLowMode(i16 il, i16 detl, i16 mode)
{
    switch (mode) {
    case 2:
        return mult(detl, kInvQuantLow5[shr(il, 1)]);
    case 3:
        return mult(detl, kInvQuantLow4[shr(il, 2)]);
    default:
        return mult(detl, kInvQuantLow6[il & 63]);
    }
}

i16 G722LogScaleLow(i16 il, i16 nbl)
{
    Word16 nbpl = add(mult(nbl, 32512), kLogScaleWeightLow[shr(il, 2)]);
    return nbpl < 0 ? 0 : (nbpl > 18432 ? 18432 : nbpl);
}

i16 G722ScaleLow(i16 nbl) { return kScaleTable[(shr(nbl, 6) & 511) + 64]; }

i16 G722LogScaleHigh(i16 ih, i16 nbh)
{
    Word16 nbph = add(mult(nbh, 32512), kLogScaleWeightHigh[ih & 3]);
    return nbph < 0 ? 0 : (nbph > 22528 ? 22528 : nbph);
}

i16 G722ScaleHigh(i16 nbh) { return kScaleTable[shr(nbh, 6) & 511]; }

i16 G722QuantizeHigh(i16 eh, i16 deth)
{
    Word16 wd = QuantMagnitude(eh);
    Word16 decis = mult(shl(564, 3), deth);
    return kQuantHighCode[eh >= 0][wd >= decis ? 2 : 1];
}

i16 G722InvQuantHigh(i16 ih, i16 deth) { return mult(deth, kInvQuantHigh[ih & 3]); }

void G722UpdateZeros(i16 dlt[7], i16 bl[7])
{
    Word16 step = dlt[0] == 0 ? 0 : 128;
    Word16 sg0 = shr(dlt[0], 15);
    for (int i = 6; i > 0; i--) {
        Word16 wd2 = shr(dlt[i], 15) == sg0 ? step : negate(step);
        bl[i] = add(wd2, mult(bl[i], 32640));
        dlt[i] = dlt[i - 1];
    }
}

void G722UpdatePole2(i16 al[3], const i16 plt[3])
{
    Word16 sg0 = shr(plt[0], 15);
    Word16 wd1 = shl(al[1], 2);
    Word16 wd2 = sg0 == shr(plt[1], 15) ? negate(wd1) : wd1;
    wd2 = shr(wd2, 7);
    Word16 wd3 = sg0 == shr(plt[2], 15) ? 128 : -128;
    Word16 apl2 = add(add(wd2, wd3), mult(al[2], 32512));
    al[2] = apl2 > 12288 ? 12288 : (apl2 < -12288 ? -12288 : apl2);
}

void G722UpdatePole1(i16 al[3], i16 plt[3], i16 limit)
{
    Word16 wd1 = shr(plt[0], 15) == shr(plt[1], 15) ? 192 : -192;
    Word16 apl1 = add(wd1, mult(al[1], 32640));
    Word16 wd3 = sub(limit, al[2]);
    if (apl1 > wd3)
        apl1 = wd3;
    else if (apl1 < negate(wd3))
        apl1 = negate(wd3);
    al[1] = apl1;
    plt[2] = plt[1];
    plt[1] = plt[0];
}

i16 G722FilterZeros(const i16 dlt[7], const i16 bl[7])
{
    Word16 sz = 0;
    for (int i = 6; i > 0; i--)
        sz = add(sz, mult(add(dlt[i], dlt[i]), bl[i]));
    return sz;
}

i16 G722FilterPoles(i16 rlt[3], const i16 al[3])
{
    rlt[2] = rlt[1];
    rlt[1] = rlt[0];
    Word16 wd1 = mult(al[1], add(rlt[1], rlt[1]));
    Word16 wd2 = mult(al[2], add(rlt[2], rlt[2]));
    return add(wd1, wd2);
}

i16 G722Limit(i16 x) { return x > 16383 ? 16383 : (x < -16384 ? -16384 : x); }

i16 G722Lshl(i16 a, i16 n)
{
    if (n < 0)
        return G722Lshr(a, Word16(-n));
    return n >= 16 ? 0 : Word16(u16(a) << n);
}

i16 G722Lshr(i16 a, i16 n)
{
    if (n < 0)
        return G722Lshl(a, Word16(-n));
    return n >= 16 ? 0 : Word16(u16(a) >> n);
}

G722Predictor G722LowPredictor(G722State* s)
{
    return {s->al, s->bl, s->dlt, s->plt, s->rlt, &s->spl, &s->szl, &s->sl};
}

G722Predictor G722HighPredictor(G722State* s)
{
    return {s->ah, s->bh, s->dh, s->ph, s->rh, &s->sph, &s->szh, &s->sh};
}

void G722Adapt(const G722Predictor& p, i16 pole1Limit)
{
    G722UpdateZeros(p.d, p.b);
    G722UpdatePole2(p.a, p.p);
    G722UpdatePole1(p.a, p.p, pole1Limit);
    *p.sz = G722FilterZeros(p.d, p.b);
    *p.sp = G722FilterPoles(p.r, p.a);
    *p.s = add(*p.sp, *p.sz);
}

namespace {

void ClearPredictor(const G722Predictor& p)
{
    memset(p.a, 0, 3 * sizeof(i16));
    memset(p.b, 0, 7 * sizeof(i16));
    memset(p.d, 0, 7 * sizeof(i16));
    memset(p.p, 0, 3 * sizeof(i16));
    memset(p.r, 0, 3 * sizeof(i16));
    *p.sp = *p.sz = *p.s = 0;
}

}  // namespace

void G722ResetLowBand(G722State* s)
{
    ClearPredictor(G722LowPredictor(s));
    s->detl = 32;
    s->nbl = 0;
}

void G722ResetHighBand(G722State* s)
{
    ClearPredictor(G722HighPredictor(s));
    s->deth = 8;
    s->nbh = 0;
}

i16 G722LowBandEncode(i16 xl, bool reset, G722State* s)
{
    if (reset) {
        G722ResetLowBand(s);
        return 0;
    }
    Word16 il = G722QuantizeLow(sub(xl, s->sl), s->detl);
    s->dlt[0] = G722InvQuantLow(il, s->detl);
    s->nbl = G722LogScaleLow(il, s->nbl);
    s->detl = G722ScaleLow(s->nbl);
    s->plt[0] = add(s->dlt[0], s->szl);
    s->rlt[0] = add(s->sl, s->dlt[0]);
    G722Adapt(G722LowPredictor(s), kG722Pole1Limit);
    return il;
}

i16 G722HighBandEncode(i16 xh, bool reset, G722State* s)
{
    if (reset) {
        G722ResetHighBand(s);
        return 0;
    }
    Word16 ih = G722QuantizeHigh(sub(xh, s->sh), s->deth);
    s->dh[0] = G722InvQuantHigh(ih, s->deth);
    s->nbh = G722LogScaleHigh(ih, s->nbh);
    s->deth = G722ScaleHigh(s->nbh);
    s->ph[0] = add(s->dh[0], s->szh);
    s->rh[0] = add(s->sh, s->dh[0]);
    G722Adapt(G722HighPredictor(s), kG722Pole1Limit);
    return ih;
}

i16 G722LowBandDecode(i16 ilr, i16 mode, bool reset, G722State* s, i16 pole1Limit)
{
    if (reset) {
        G722ResetLowBand(s);
        return 0;
    }
    Word16 dl = G722InvQuantLowMode(ilr, s->detl, mode);
    Word16 yl = G722Limit(add(s->sl, dl));
    s->dlt[0] = G722InvQuantLow(ilr, s->detl);
    s->nbl = G722LogScaleLow(ilr, s->nbl);
    s->detl = G722ScaleLow(s->nbl);
    s->plt[0] = add(s->dlt[0], s->szl);
    s->rlt[0] = add(s->sl, s->dlt[0]);
    G722Adapt(G722LowPredictor(s), pole1Limit);
    return yl;
}

i16 G722HighBandDecode(i16 ih, bool reset, G722State* s, G722PlcState* plc, G722ScaleHook scaleHook,
                       G722HighPassHook highPassHook, i16 a, i16 b, i16 n)
{
    if (reset) {
        G722ResetHighBand(s);
        return 0;
    }
    s->dh[0] = G722InvQuantHigh(ih, s->deth);
    s->nbh = scaleHook(G722LogScaleHigh(ih, s->nbh), plc, a, b, n);
    s->deth = G722ScaleHigh(s->nbh);
    s->ph[0] = highPassHook(add(s->dh[0], s->szh), plc, 1);
    s->rh[0] = highPassHook(add(s->sh, s->dh[0]), plc, 0);
    Word16 yh = G722Limit(s->rh[0]);
    G722Adapt(G722HighPredictor(s), kG722Pole1Limit);
    return yh;
}

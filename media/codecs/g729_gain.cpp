// Gain prediction, conjugate-structure gain quantisation and the gain-taming history.
#include "media/codecs/g729_internal.h"

namespace g729 {

namespace {

constexpr Word16 kGpClip2 = 481;    // 0.94 in Q9
constexpr Word16 kGp0999 = 16383;   // 0.9999 in Q14
constexpr Word16 kInvCoef = -17103;
constexpr Word32 kThreshErr = 983040000;
constexpr int kNcan1 = 4, kNcan2 = 8;

void Preselect(const Word16* bestGain, Word16* cand1, Word16* cand2, Word16 gcode0)
{
    Word32 cfbg = L_mult(kG729GainCoef[0][0], bestGain[0]);
    Word32 acc = L_shr(kG729GainCoefL[1][1], 15);
    acc = L_add(cfbg, acc);
    Word16 accH = extract_h(acc);
    Word32 preg = L_mult(accH, gcode0);
    acc = L_shl(L_deposit_l(bestGain[1]), 7);
    acc = L_sub(acc, preg);
    accH = extract_h(L_shl(acc, 2));
    Word32 tmpX = L_mult(accH, kInvCoef);

    acc = L_shr(kG729GainCoefL[0][1], 10);
    acc = L_sub(cfbg, acc);
    accH = extract_h(acc);
    accH = mult(accH, gcode0);
    Word32 tmp = L_mult(accH, kG729GainCoef[1][0]);
    preg = L_mult(kG729GainCoef[0][0], bestGain[1]);
    acc = L_sub(tmp, L_shr(preg, 3));
    accH = extract_h(L_shl(acc, 2));
    Word32 tmpY = L_mult(accH, kInvCoef);

    const Word16 sftY = (14 + 4 + 1) - 16;
    const Word16 sftX = (15 + 4 + 1) - 15;
    *cand1 = 0;
    *cand2 = 0;
    if (gcode0 > 0) {
        while (*cand1 < 8 - kNcan1 && L_sub(tmpY, L_shr(L_mult(kG729GainThr1[*cand1], gcode0), sftY)) > 0)
            (*cand1)++;
        while (*cand2 < 16 - kNcan2 && L_sub(tmpX, L_shr(L_mult(kG729GainThr2[*cand2], gcode0), sftX)) > 0)
            (*cand2)++;
    } else {
        while (*cand1 < 8 - kNcan1 && L_sub(tmpY, L_shr(L_mult(kG729GainThr1[*cand1], gcode0), sftY)) < 0)
            (*cand1)++;
        while (*cand2 < 16 - kNcan2 && L_sub(tmpX, L_shr(L_mult(kG729GainThr2[*cand2], gcode0), sftX)) < 0)
            (*cand2)++;
    }
}

// Optimal gain term (2 c_a c_b - c_c c_d) / denominator, helper of the pre-selection.
Word16 BestGain(Word16 ga, Word16 ea, Word16 gb, Word16 eb, Word16 gc, Word16 ec, Word16 gd, Word16 ed,
                Word16 invDenom, Word16 expInvDenom, Word16 q)
{
    Word32 t1 = L_mult(ga, gb);
    Word16 exp1 = add(ea, eb);
    Word32 t2 = L_mult(gc, gd);
    Word16 exp2 = add(add(ec, ed), 1);
    Word32 t;
    Word16 e;
    if (sub(exp1, exp2) > 0) {
        t = L_sub(L_shr(t1, add(sub(exp1, exp2), 1)), L_shr(t2, 1));
        e = sub(exp2, 1);
    } else {
        t = L_sub(L_shr(t1, 1), L_shr(t2, add(sub(exp2, exp1), 1)));
        e = sub(exp1, 1);
    }
    Word16 sft = norm_l(t);
    Word16 nume = extract_h(L_shl(t, sft));
    Word16 expNume = sub(add(e, sft), 16);
    sft = sub(add(expNume, expInvDenom), q + 16 - 1);
    return extract_h(L_shr(L_mult(nume, invDenom), sft));
}

}  // namespace

void G729GainPredict(const Word16* pastQuaEn, const Word16* code, Word16* gcode0, Word16* expGcode0)
{
    Word32 t = 0;
    for (int i = 0; i < kSubframe; i++)
        t = L_mac(t, code[i], code[i]);
    Word16 e, frac;
    Log2(t, &e, &frac);
    t = Mpy_32_16(e, frac, -24660);
    t = L_mac(t, 32588, 32);
    t = L_shl(t, 10);
    for (int i = 0; i < 4; i++)
        t = L_mac(t, kG729GainPred[i], pastQuaEn[i]);
    *gcode0 = extract_h(t);
    t = L_mult(*gcode0, 5439);
    t = L_shr(t, 8);
    L_Extract(t, &e, &frac);
    *gcode0 = extract_l(Pow2(14, frac));
    *expGcode0 = sub(14, e);
}

void G729GainUpdate(Word16* pastQuaEn, Word32 gbk12)
{
    for (int i = 3; i > 0; i--)
        pastQuaEn[i] = pastQuaEn[i - 1];
    Word16 e, frac;
    Log2(gbk12, &e, &frac);
    Word32 acc = L_Comp(sub(e, 13), frac);
    Word16 tmp = extract_h(L_shl(acc, 13));
    pastQuaEn[0] = mult(tmp, 24660);
}

void G729GainUpdateErasure(Word16* pastQuaEn)
{
    Word32 t = 0;
    for (int i = 0; i < 4; i++)
        t = L_add(t, L_deposit_l(pastQuaEn[i]));
    Word16 av = extract_l(L_shr(t, 2));
    av = sub(av, 4096);
    if (sub(av, -14336) < 0)
        av = -14336;
    for (int i = 3; i > 0; i--)
        pastQuaEn[i] = pastQuaEn[i - 1];
    pastQuaEn[0] = av;
}

void G729CorrXy2(const Word16* xn, const Word16* y1, const Word16* y2, Word16* gCoeff, Word16* expGCoeff)
{
    Word16 scaledY2[kSubframe];
    for (int i = 0; i < kSubframe; i++)
        scaledY2[i] = shr(y2[i], 3);

    Word32 acc = 1;
    for (int i = 0; i < kSubframe; i++)
        acc = L_mac(acc, scaledY2[i], scaledY2[i]);
    Word16 e = norm_l(acc);
    gCoeff[2] = round(L_shl(acc, e));
    expGCoeff[2] = add(e, 19 - 16);

    acc = 1;  // every correlation starts at 1, as the reference does
    for (int i = 0; i < kSubframe; i++)
        acc = L_mac(acc, xn[i], scaledY2[i]);
    e = norm_l(acc);
    gCoeff[3] = negate(round(L_shl(acc, e)));
    expGCoeff[3] = sub(add(e, 10 - 16), 1);

    acc = 1;
    for (int i = 0; i < kSubframe; i++)
        acc = L_mac(acc, y1[i], scaledY2[i]);
    e = norm_l(acc);
    gCoeff[4] = round(L_shl(acc, e));
    expGCoeff[4] = sub(add(e, 10 - 16), 1);
}

Word16 G729QuantizeGain(Word16* pastQuaEn, const Word16* code, const Word16* gCoeff, const Word16* expCoeff,
                        Word16* gainPit, Word16* gainCode, Word16 tameFlag)
{
    Word16 gcode0, expGcode0;
    G729GainPredict(pastQuaEn, code, &gcode0, &expGcode0);

    // -1 / (4 c0 c2 - c4^2)
    Word32 t1 = L_mult(gCoeff[0], gCoeff[2]);
    Word16 exp1 = add(add(expCoeff[0], expCoeff[2]), 1 - 2);
    Word32 t2 = L_mult(gCoeff[4], gCoeff[4]);
    Word16 exp2 = add(add(expCoeff[4], expCoeff[4]), 1);
    Word32 t;
    Word16 e;
    if (sub(exp1, exp2) > 0) {
        t = L_sub(L_shr(t1, sub(exp1, exp2)), t2);
        e = exp2;
    } else {
        t = L_sub(t1, L_shr(t2, sub(exp2, exp1)));
        e = exp1;
    }
    Word16 sft = norm_l(t);
    Word16 denom = extract_h(L_shl(t, sft));
    Word16 expDenom = sub(add(e, sft), 16);
    Word16 invDenom = negate(div_s(16384, denom));
    Word16 expInvDenom = sub(14 + 15, expDenom);

    Word16 bestGain[2];
    bestGain[0] = BestGain(gCoeff[2], expCoeff[2], gCoeff[1], expCoeff[1], gCoeff[3], expCoeff[3], gCoeff[4],
                           expCoeff[4], invDenom, expInvDenom, 9);
    if (tameFlag == 1 && sub(bestGain[0], kGpClip2) > 0)
        bestGain[0] = kGpClip2;
    bestGain[1] = BestGain(gCoeff[0], expCoeff[0], gCoeff[3], expCoeff[3], gCoeff[1], expCoeff[1], gCoeff[4],
                           expCoeff[4], invDenom, expInvDenom, 2);

    Word16 gcode0Org;
    if (sub(expGcode0, 4) >= 0) {
        gcode0Org = shr(gcode0, sub(expGcode0, 4));
    } else {
        Word32 acc = L_deposit_l(gcode0);
        acc = L_shl(acc, sub(4 + 16, expGcode0));
        gcode0Org = extract_h(acc);
    }

    Word16 cand1, cand2;
    Preselect(bestGain, &cand1, &cand2, gcode0Org);

    Word16 expMin[5];
    expMin[0] = add(expCoeff[0], 13);
    expMin[1] = add(expCoeff[1], 14);
    expMin[2] = add(expCoeff[2], sub(shl(expGcode0, 1), 21));
    expMin[3] = add(expCoeff[3], sub(expGcode0, 3));
    expMin[4] = add(expCoeff[4], sub(expGcode0, 4));  // g_code * g_pitch is in Q(exp - 4)
    Word16 eMin = expMin[0];
    for (int i = 1; i < 5; i++)
        if (sub(expMin[i], eMin) < 0)
            eMin = expMin[i];
    Word16 coeff[5], coeffLo[5];
    for (int i = 0; i < 5; i++) {
        Word32 l = L_shr(L_deposit_h(gCoeff[i]), sub(expMin[i], eMin));
        L_Extract(l, &coeff[i], &coeffLo[i]);
    }

    Word32 distMin = MAX_32;
    Word16 index1 = cand1, index2 = cand2;
    for (int i = 0; i < kNcan1; i++) {
        for (int j = 0; j < kNcan2; j++) {
            Word16 gPitch = add(kG729GainCb1[cand1 + i][0], kG729GainCb2[cand2 + j][0]);
            if (tameFlag == 1 && gPitch >= kGp0999)
                continue;
            Word32 acc = L_add(L_deposit_l(kG729GainCb1[cand1 + i][1]), L_deposit_l(kG729GainCb2[cand2 + j][1]));
            Word16 tmp = extract_l(L_shr(acc, 1));
            Word16 gCode = mult(gcode0, tmp);
            Word16 g2Pitch = mult(gPitch, gPitch);
            Word16 g2Code = mult(gCode, gCode);
            Word16 gPitCod = mult(gCode, gPitch);
            Word32 d = Mpy_32_16(coeff[0], coeffLo[0], g2Pitch);
            d = L_add(d, Mpy_32_16(coeff[1], coeffLo[1], gPitch));
            d = L_add(d, Mpy_32_16(coeff[2], coeffLo[2], g2Code));
            d = L_add(d, Mpy_32_16(coeff[3], coeffLo[3], gCode));
            d = L_add(d, Mpy_32_16(coeff[4], coeffLo[4], gPitCod));
            if (L_sub(d, distMin) < 0) {
                distMin = d;
                index1 = add(cand1, Word16(i));
                index2 = add(cand2, Word16(j));
            }
        }
    }

    *gainPit = add(kG729GainCb1[index1][0], kG729GainCb2[index2][0]);
    Word32 gbk12 = L_add(L_deposit_l(kG729GainCb1[index1][1]), L_deposit_l(kG729GainCb2[index2][1]));
    Word16 tmp = extract_l(L_shr(gbk12, 1));
    Word32 acc = L_mult(tmp, gcode0);
    acc = L_shl(acc, add(negate(expGcode0), -12 - 1 + 1 + 16));
    *gainCode = extract_h(acc);
    G729GainUpdate(pastQuaEn, gbk12);
    return add(Word16(kG729GainMap1[index1] * 16), kG729GainMap2[index2]);
}

void G729DecodeGain(Word16* pastQuaEn, Word16 index, const Word16* code, Word16 bfi, Word16* gainPit,
                    Word16* gainCode)
{
    if (bfi != 0) {
        *gainPit = mult(*gainPit, 29491);
        if (sub(*gainPit, 29491) > 0)
            *gainPit = 29491;
        *gainCode = mult(*gainCode, 32111);
        G729GainUpdateErasure(pastQuaEn);
        return;
    }
    Word16 index1 = kG729GainImap1[shr(index, 4)];
    Word16 index2 = kG729GainImap2[index & 15];
    *gainPit = add(kG729GainCb1[index1][0], kG729GainCb2[index2][0]);

    Word16 gcode0, expGcode0;
    G729GainPredict(pastQuaEn, code, &gcode0, &expGcode0);
    Word32 gbk12 = L_add(L_deposit_l(kG729GainCb1[index1][1]), L_deposit_l(kG729GainCb2[index2][1]));
    Word16 tmp = extract_l(L_shr(gbk12, 1));
    Word32 acc = L_mult(tmp, gcode0);
    acc = L_shl(acc, add(negate(expGcode0), -12 - 1 + 1 + 16));
    *gainCode = extract_h(acc);
    G729GainUpdate(pastQuaEn, gbk12);
}

Word16 G729TestErr(const Word32* excErr, Word16 t0, Word16 frac)
{
    Word16 t1 = frac > 0 ? add(t0, 1) : t0;
    Word16 i = sub(t1, kSubframe + 10);
    if (i < 0)
        i = 0;
    Word16 zone1 = kG729TameZone[i];
    i = add(t1, 10 - 2);
    Word16 zone2 = kG729TameZone[i];
    Word32 maxLoc = -1;
    for (i = zone2; i >= zone1; i--) {
        if (L_sub(excErr[i], maxLoc) > 0)
            maxLoc = excErr[i];
    }
    return L_sub(maxLoc, kThreshErr) > 0 ? 1 : 0;
}

void G729UpdateExcErr(Word32* excErr, Word16 gainPit, Word16 t0)
{
    Word32 worst = -1;
    Word16 hi, lo;
    auto step = [&](Word32 e) {
        L_Extract(e, &hi, &lo);
        Word32 t = Mpy_32_16(hi, lo, gainPit);
        t = L_shl(t, 1);
        t = L_add(0x00004000, t);
        if (L_sub(t, worst) > 0)
            worst = t;
        return t;
    };
    Word16 n = sub(t0, kSubframe);
    if (n < 0) {
        Word32 t = step(excErr[0]);
        step(t);
    } else {
        Word16 zone1 = kG729TameZone[n];
        Word16 zone2 = kG729TameZone[sub(t0, 1)];
        for (Word16 i = zone1; i <= zone2; i++)
            step(excErr[i]);
    }
    for (int i = 3; i >= 1; i--)
        excErr[i] = excErr[i - 1];
    excErr[0] = worst;
}

}  // namespace g729

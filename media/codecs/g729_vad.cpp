// Voice activity detector of Annex B.
#include "media/codecs/g729_internal.h"

namespace g729 {

namespace {

constexpr Word16 kNoise = 0;
constexpr Word16 kVoice = 1;
constexpr Word16 kInitFrame = 32;
constexpr Word16 kInitCount = 20;
constexpr int kZcStart = 120;
constexpr int kZcEnd = 200;

// Multi-boundary decision on the differences of the parameters to their background means.
Word16 MakeDecision(Word16 dSLE, Word16 dSE, Word16 SD, Word16 dSZC)
{
    // SD vs dSZC
    Word32 acc = L_mult(dSZC, -14680);
    acc = L_mac(acc, 8192, -28521);
    acc = L_shr(acc, 8);
    acc = L_add(acc, L_deposit_h(SD));
    if (acc > 0)
        return kVoice;
    acc = L_mult(dSZC, 19065);
    acc = L_mac(acc, 8192, -19446);
    acc = L_shr(acc, 7);
    acc = L_add(acc, L_deposit_h(SD));
    if (acc > 0)
        return kVoice;

    // dSE vs dSZC
    acc = L_mult(dSZC, 20480);
    acc = L_mac(acc, 8192, 16384);
    acc = L_shr(acc, 2);
    acc = L_add(acc, L_deposit_h(dSE));
    if (acc < 0)
        return kVoice;
    acc = L_mult(dSZC, -16384);
    acc = L_mac(acc, 8192, 19660);
    acc = L_shr(acc, 2);
    acc = L_add(acc, L_deposit_h(dSE));
    if (acc < 0)
        return kVoice;
    acc = L_mult(dSE, 32767);
    acc = L_mac(acc, 1024, 30802);
    if (acc < 0)
        return kVoice;

    // dSE vs SD
    acc = L_mult(SD, -28160);
    acc = L_mac(acc, 64, 19988);
    acc = L_mac(acc, dSE, 512);
    if (acc < 0)
        return kVoice;
    acc = L_mult(SD, 32767);
    acc = L_mac(acc, 32, -30199);
    if (acc > 0)
        return kVoice;

    // Group listed with the low-band tests against dSZC; the fixed-point detector of the
    // standard compares the full-band difference in it.
    acc = L_mult(dSZC, -20480);
    acc = L_mac(acc, 8192, 22938);
    acc = L_shr(acc, 2);
    acc = L_add(acc, L_deposit_h(dSE));
    if (acc < 0)
        return kVoice;
    acc = L_mult(dSZC, 23831);
    acc = L_mac(acc, 4096, 31576);
    acc = L_shr(acc, 2);
    acc = L_add(acc, L_deposit_h(dSE));
    if (acc < 0)
        return kVoice;
    acc = L_mult(dSE, 32767);
    acc = L_mac(acc, 2048, 17367);
    if (acc < 0)
        return kVoice;

    // dSLE vs SD
    acc = L_mult(SD, -22400);
    acc = L_mac(acc, 32, 25395);
    acc = L_mac(acc, dSLE, 256);
    if (acc < 0)
        return kVoice;

    // dSLE vs dSE
    acc = L_mult(dSE, -30427);
    acc = L_mac(acc, 256, -29959);
    acc = L_add(acc, L_deposit_h(dSLE));
    if (acc > 0)
        return kVoice;
    acc = L_shl(L_mult(dSE, 24576), 1);
    acc = L_add(acc, L_shl(L_mult(1024, 29491), 1));
    acc = L_add(acc, L_deposit_h(dSLE));
    if (acc < 0)
        return kVoice;
    acc = L_mult(dSE, -23406);
    acc = L_mac(acc, 512, 28087);
    acc = L_add(acc, L_deposit_h(dSLE));
    if (acc < 0)
        return kVoice;
    return kNoise;
}

}  // namespace

void G729VadInit(G729VadState* vad)
{
    Set_zero(vad->meanLsf, kOrder);
    Set_zero(vad->minBuffer, kVadBufferSize);
    vad->meanSe = 0;
    vad->meanSle = 0;
    vad->meanE = 0;
    vad->meanSze = 0;
    vad->countSil = 0;
    vad->countUpdate = 0;
    vad->countExt = 0;
    vad->lessCount = 0;
    vad->flag = 1;
    vad->minValue = MAX_16;
    vad->prevMin = 0;
    vad->nextMin = 0;
    vad->prevEnergy = 0;
    vad->countInit = 0;
    vad->vFlag = 0;
}

// Energy of a correlation in units of 10 dB, Q11.
static Word16 LogEnergy(Word32 acc, Word16 expR0)
{
    Word16 e, frac;
    Log2(acc, &e, &frac);
    acc = Mpy_32_16(e, frac, 9864);
    Word16 i = sub(sub(expR0, 1), 1);
    acc = L_mac(acc, 9864, i);
    acc = L_shl(acc, 11);
    return sub(extract_h(acc), 4875);
}

void G729Vad(G729VadState* v, Word16 rc, const Word16* lsf, const Word16* rH, const Word16* rL, Word16 expR0,
             const Word16* sigpp, Word16 frm, Word16 prevMarker, Word16 pprevMarker, Word16* marker)
{
    Word32 acc = L_Comp(rH[0], rL[0]);
    Word16 energy = LogEnergy(acc, expR0);

    acc = 0;
    for (int i = 1; i <= kNp; i++)
        acc = L_mac(acc, rH[i], kG729LowBandCorr[i]);
    acc = L_shl(acc, 1);
    acc = L_mac(acc, rH[0], kG729LowBandCorr[0]);
    Word16 energyLow = LogEnergy(acc, expR0);

    acc = 0;
    for (int i = 0; i < kOrder; i++) {
        Word16 j = sub(lsf[i], v->meanLsf[i]);
        acc = L_mac(acc, j, j);
    }
    Word16 sd = extract_h(acc);

    Word16 zc = 0;
    for (int i = kZcStart + 1; i <= kZcEnd; i++)
        if (mult(sigpp[i - 1], sigpp[i]) < 0)
            zc = add(zc, 410);

    // Running minima of the energy.
    if (sub(frm, 129) < 0) {
        if (sub(energy, v->minValue) < 0) {
            v->minValue = energy;
            v->prevMin = energy;
        }
        if ((frm & 7) == 0) {
            Word16 i = sub(shr(frm, 3), 1);
            v->minBuffer[i] = v->minValue;
            v->minValue = MAX_16;
        }
    }
    if ((frm & 7) == 0) {
        v->prevMin = v->minBuffer[0];
        for (int i = 1; i < kVadBufferSize; i++)
            if (sub(v->minBuffer[i], v->prevMin) < 0)
                v->prevMin = v->minBuffer[i];
    }
    if (sub(frm, 129) >= 0) {
        if (((frm & 7) ^ 1) == 0) {
            v->minValue = v->prevMin;
            v->nextMin = MAX_16;
        }
        if (sub(energy, v->minValue) < 0)
            v->minValue = energy;
        if (sub(energy, v->nextMin) < 0)
            v->nextMin = energy;
        if ((frm & 7) == 0) {
            for (int i = 0; i < kVadBufferSize - 1; i++)
                v->minBuffer[i] = v->minBuffer[i + 1];
            v->minBuffer[kVadBufferSize - 1] = v->nextMin;
            v->prevMin = v->minBuffer[0];
            for (int i = 1; i < kVadBufferSize; i++)
                if (sub(v->minBuffer[i], v->prevMin) < 0)
                    v->prevMin = v->minBuffer[i];
        }
    }

    if (sub(frm, kInitFrame) <= 0) {
        if (sub(energy, 3072) < 0) {
            *marker = kNoise;
            v->lessCount++;
        } else {
            *marker = kVoice;
            acc = L_deposit_h(v->meanE);
            acc = L_mac(acc, energy, 1024);
            v->meanE = extract_h(acc);
            acc = L_deposit_h(v->meanSze);
            acc = L_mac(acc, zc, 1024);
            v->meanSze = extract_h(acc);
            for (int i = 0; i < kOrder; i++) {
                acc = L_deposit_h(v->meanLsf[i]);
                acc = L_mac(acc, lsf[i], 1024);
                v->meanLsf[i] = extract_h(acc);
            }
        }
    }

    if (sub(frm, kInitFrame) >= 0) {
        if (sub(frm, kInitFrame) == 0) {
            Word16 f = kG729VadFactor[v->lessCount], sh = kG729VadShift[v->lessCount];
            v->meanE = extract_h(L_shl(L_mult(v->meanE, f), sh));
            v->meanSze = extract_h(L_shl(L_mult(v->meanSze, f), sh));
            for (int i = 0; i < kOrder; i++)
                v->meanLsf[i] = extract_h(L_shl(L_mult(v->meanLsf[i], f), sh));
            v->meanSe = sub(v->meanE, 2048);
            v->meanSle = sub(v->meanE, 2458);
        }

        Word16 dSE = sub(v->meanSe, energy);
        Word16 dSLE = sub(v->meanSle, energyLow);
        Word16 dSZC = sub(v->meanSze, zc);

        if (sub(energy, 3072) < 0)
            *marker = kNoise;
        else
            *marker = MakeDecision(dSLE, dSE, sd, dSZC);

        v->vFlag = 0;
        if (prevMarker == kVoice && *marker == kNoise && add(dSE, 410) < 0 && sub(energy, 3072) > 0) {
            *marker = kVoice;
            v->vFlag = 1;
        }

        if (v->flag == 1) {
            if (pprevMarker == kVoice && prevMarker == kVoice && *marker == kNoise &&
                sub(abs_s(sub(v->prevEnergy, energy)), 614) <= 0) {
                v->countExt++;
                *marker = kVoice;
                v->vFlag = 1;
                if (sub(v->countExt, 4) <= 0) {
                    v->flag = 1;
                } else {
                    v->countExt = 0;
                    v->flag = 0;
                }
            }
        } else {
            v->flag = 1;
        }

        if (*marker == kNoise)
            v->countSil++;
        if (*marker == kVoice && sub(v->countSil, 10) > 0 && sub(sub(energy, v->prevEnergy), 614) <= 0) {
            *marker = kNoise;
            v->countSil = 0;
        }
        if (*marker == kVoice)
            v->countSil = 0;

        if (sub(sub(energy, 614), v->meanSe) < 0 && sub(frm, 128) > 0 && !v->vFlag && sub(rc, 19661) < 0)
            *marker = kNoise;

        if (sub(sub(energy, 614), v->meanSe) < 0 && sub(rc, 24576) < 0 && sub(sd, 83) < 0) {
            v->countUpdate++;
            Word16 coef, cCoef, coefZc, cCoefZc, coefSd, cCoefSd;
            if (sub(v->countUpdate, kInitCount) < 0) {
                coef = 24576, cCoef = 8192, coefZc = 26214, cCoefZc = 6554, coefSd = 19661, cCoefSd = 13017;
            } else if (sub(v->countUpdate, kInitCount + 10) < 0) {
                coef = 31130, cCoef = 1638, coefZc = 30147, cCoefZc = 2621, coefSd = 21299, cCoefSd = 11469;
            } else if (sub(v->countUpdate, kInitCount + 20) < 0) {
                coef = 31785, cCoef = 983, coefZc = 30802, cCoefZc = 1966, coefSd = 22938, cCoefSd = 9830;
            } else if (sub(v->countUpdate, kInitCount + 30) < 0) {
                coef = 32440, cCoef = 328, coefZc = 31457, cCoefZc = 1311, coefSd = 24576, cCoefSd = 8192;
            } else if (sub(v->countUpdate, kInitCount + 40) < 0) {
                coef = 32604, cCoef = 164, coefZc = 32440, cCoefZc = 328, coefSd = 24576, cCoefSd = 8192;
            } else {
                coef = 32604, cCoef = 164, coefZc = 32702, cCoefZc = 66, coefSd = 24576, cCoefSd = 8192;
            }
            v->meanSe = extract_h(L_mac(L_mult(coef, v->meanSe), cCoef, energy));
            v->meanSle = extract_h(L_mac(L_mult(coef, v->meanSle), cCoef, energyLow));
            v->meanSze = extract_h(L_mac(L_mult(coefZc, v->meanSze), cCoefZc, zc));
            for (int i = 0; i < kOrder; i++)
                v->meanLsf[i] = extract_h(L_mac(L_mult(coefSd, v->meanLsf[i]), cCoefSd, lsf[i]));
        }

        if (sub(frm, 128) > 0 &&
            ((sub(v->meanSe, v->minValue) < 0 && sub(sd, 83) < 0) || sub(v->meanSe, v->minValue) > 2048)) {
            v->meanSe = v->minValue;
            v->countUpdate = 0;
        }
    }
    v->prevEnergy = energy;
}

}  // namespace g729

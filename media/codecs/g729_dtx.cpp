// Discontinuous transmission of Annex B: when to send a SID frame and what it carries.
#include "media/codecs/g729_internal.h"

namespace g729 {

namespace {

constexpr Word16 kFrSidMin = 3;
constexpr Word16 kFracThresh1 = 4855;
constexpr Word16 kFracThresh2 = 3161;
constexpr Word16 kAGain0 = 28672;
constexpr Word16 kAGain1 = 4096;

// Sum of nb autocorrelation vectors of different scales, normalised; returns its exponent.
void SumAcf(const Word16* acf, const Word16* shAcf, Word16* sum, Word16* shSum, int nb)
{
    Word16 sh0 = shAcf[0];
    for (int i = 1; i < nb; i++)
        if (sub(shAcf[i], sh0) < 0)
            sh0 = shAcf[i];
    sh0 = add(sh0, 14);
    Word32 tab[kOrder1] = {};
    const Word16* p = acf;
    for (int i = 0; i < nb; i++) {
        Word16 t = sub(sh0, shAcf[i]);
        for (int j = 0; j < kOrder1; j++)
            tab[j] = L_add(tab[j], L_shl(L_deposit_l(*p++), t));
    }
    Word16 t = norm_l(tab[0]);
    for (int i = 0; i <= kOrder; i++)
        sum[i] = extract_h(L_shl(tab[i], t));
    *shSum = add(sh0, sub(t, 16));
}

void ShiftSums(G729DtxState* d)
{
    for (int i = kSumAcf * kOrder1 - 1; i >= kOrder1; i--)
        d->sumAcf[i] = d->sumAcf[i - kOrder1];
    for (int i = kSumAcf - 1; i >= 1; i--)
        d->shSumAcf[i] = d->shSumAcf[i - 1];
    SumAcf(d->acf, d->shAcf, d->sumAcf, d->shSumAcf, kCurAcf);
}

// Autocorrelation of the filter coefficients (reference filter for the distance measure).
void FilterAcf(const Word16* coeff, Word16* r, Word16* shR)
{
    Word32 acc = 0;
    for (int j = 0; j <= kOrder; j++)
        acc = L_mac(acc, coeff[j], coeff[j]);
    Word16 sh1 = norm_l(acc);
    r[0] = round(L_shl(acc, sh1));
    for (int i = 1; i <= kOrder; i++) {
        acc = 0;
        for (int j = 0; j <= kOrder - i; j++)
            acc = L_mac(acc, coeff[j], coeff[j + i]);
        r[i] = round(L_shl(acc, sh1));
    }
    *shR = sh1;
}

// True when the spectral distance of acf to the reference filter exceeds the threshold.
bool FiltersDiffer(const Word16* rCoeff, Word16 shRCoeff, const Word16* acf, Word16 alpha, Word16 thresh)
{
    Word16 sh[2] = {0, 0};
    int ind = 1;
    Word32 acc;
    for (;;) {
        Word16 t1 = shr(rCoeff[0], sh[0]);
        Word16 t2 = shr(acf[0], sh[1]);
        acc = L_shr(L_mult(t1, t2), 1);
        if (!MacShiftedWithOverflow(&rCoeff[1], &acf[1], kOrder, &acc, negate(sh[0]), negate(sh[1])))
            break;
        sh[ind] = add(sh[ind], 1);
        ind = 1 - ind;
    }
    Word16 t1 = mult_r(alpha, thresh);
    Word32 l1 = L_add(L_deposit_l(t1), L_deposit_l(alpha));
    Word16 s = sub(add(shRCoeff, 9), add(sh[0], sh[1]));
    l1 = L_shl(l1, s);
    return L_sub(acc, l1) > 0;
}

}  // namespace

void G729CngEncoderInit(G729DtxState* d)
{
    Set_zero(d->sumAcf, kSumAcf * kOrder1);
    for (int i = 0; i < kSumAcf; i++)
        d->shSumAcf[i] = 40;
    Set_zero(d->acf, kCurAcf * kOrder1);
    for (int i = 0; i < kCurAcf; i++)
        d->shAcf[i] = 40;
    for (int i = 0; i < 2; i++) {
        d->shEner[i] = 40;
        d->ener[i] = 0;
    }
    d->curGain = 0;
    d->fr0 = 0;
    d->flagChang = 0;
}

void G729CngUpdate(G729DtxState* d, const Word16* rH, Word16 expR, Word16 vad)
{
    for (int i = kCurAcf * kOrder1 - 1; i >= kOrder1; i--)
        d->acf[i] = d->acf[i - kOrder1];
    for (int i = kCurAcf - 1; i >= 1; i--)
        d->shAcf[i] = d->shAcf[i - 1];
    d->shAcf[0] = negate(add(16, expR));
    for (int i = 0; i < kOrder1; i++)
        d->acf[i] = rH[i];
    d->fr0 = add(d->fr0, 1);
    if (sub(d->fr0, kCurAcf) == 0) {
        d->fr0 = 0;
        if (vad != 0)
            ShiftSums(d);
    }
}

void G729CngEncode(G729EncoderState* st, Word16* exc, Word16 pastVad, Word16* lspOldQ, Word16* aq, Word16* ana,
                   Word16 freqPrev[kMaNp][kOrder], Word16* seed)
{
    G729DtxState* d = &st->dtx;
    Word16 curAcf[kOrder1], bid[kOrder], zero[kOrder1], curCoeff[kOrder1], pastCoeff[kOrder1], lspNew[kOrder];
    Word16 energyQ, curIGain;
    curCoeff[0] = 4096;
    Set_zero(&curCoeff[1], kOrder);

    for (int i = 1; i >= 1; i--) {
        d->ener[i] = d->ener[i - 1];
        d->shEner[i] = d->shEner[i - 1];
    }
    SumAcf(d->acf, d->shAcf, curAcf, &d->shEner[0], kCurAcf);
    if (curAcf[0] == 0) {
        d->ener[0] = 0;
    } else {
        Set_zero(zero, kOrder1);
        G729Levinson(curAcf, zero, curCoeff, bid, &d->ener[0], st->oldA, st->oldRc);
    }

    if (pastVad != 0) {
        ana[0] = 2;
        d->countFr0 = 0;
        d->nbEner = 1;
        G729QuantizeSidGain(d->ener, d->shEner, d->nbEner, &energyQ, &curIGain);
    } else {
        d->nbEner = add(d->nbEner, 1);
        if (sub(d->nbEner, 2) > 0)
            d->nbEner = 2;
        G729QuantizeSidGain(d->ener, d->shEner, d->nbEner, &energyQ, &curIGain);
        if (FiltersDiffer(d->rCoeff, d->shRCoeff, curAcf, d->ener[0], kFracThresh1))
            d->flagChang = 1;
        if (sub(abs_s(sub(d->prevEnergy, energyQ)), 2) > 0)
            d->flagChang = 1;
        d->countFr0 = add(d->countFr0, 1);
        if (sub(d->countFr0, kFrSidMin) < 0) {
            ana[0] = 0;
        } else {
            ana[0] = d->flagChang != 0 ? 2 : 0;
            d->countFr0 = kFrSidMin;
        }
    }

    if (sub(ana[0], 2) == 0) {
        d->countFr0 = 0;
        d->flagChang = 0;

        // Average filter of the recent past.
        Word16 sAcf[kOrder1], temp;
        SumAcf(d->sumAcf, d->shSumAcf, sAcf, &temp, kSumAcf);
        if (sAcf[0] == 0) {
            pastCoeff[0] = 4096;
            for (int i = 1; i <= kOrder; i++)
                pastCoeff[i] = 0;
        } else {
            Set_zero(zero, kOrder1);
            G729Levinson(sAcf, zero, pastCoeff, bid, &temp, st->oldA, st->oldRc);
        }
        FilterAcf(pastCoeff, d->rCoeff, &d->shRCoeff);

        const Word16* lpc;
        if (!FiltersDiffer(d->rCoeff, d->shRCoeff, curAcf, d->ener[0], kFracThresh2)) {
            lpc = pastCoeff;
        } else {
            lpc = curCoeff;
            FilterAcf(curCoeff, d->rCoeff, &d->shRCoeff);
        }
        G729AzToLsp(lpc, lspNew, lspOldQ);
        G729QuantizeSidLsp(&st->noise, lspNew, d->lspSid, freqPrev, &ana[1]);
        d->prevEnergy = energyQ;
        ana[4] = curIGain;
        d->sidGain = kG729SidGain[curIGain];
    }

    if (pastVad != 0) {
        d->curGain = d->sidGain;
    } else {
        d->curGain = mult_r(d->curGain, kAGain0);
        d->curGain = add(d->curGain, mult_r(d->sidGain, kAGain1));
    }
    G729CngExcitation(&st->noise, d->curGain, exc, seed, true);
    G729InterpolateLpc(lspOldQ, d->lspSid, aq);
    Copy(d->lspSid, lspOldQ, kOrder);

    if (d->fr0 == 0)
        ShiftSums(d);
}

}  // namespace g729

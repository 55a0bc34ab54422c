// Comfort noise of Annex B: random excitation, SID parameter quantisation and SID decoding.
#include "media/codecs/g729_internal.h"

namespace g729 {

namespace {

constexpr Word16 kFrac1 = 19043;  // sqrt(40) / 4 in Q13 minus 1
constexpr Word16 kK0 = 24576;     // 1 - alpha^2 with alpha 0.5
constexpr Word16 kGMax = 5000;
constexpr Word16 kAGain0 = 28672;  // 0.875
constexpr Word16 kAGain1 = 4096;   // 0.125
constexpr int kCandidates = 4;     // first-stage survivors of the SID LSP search

Word16 Gauss(Word16* seed)
{
    Word32 acc = 0;
    for (int i = 0; i < 12; i++)
        acc = L_add(acc, L_deposit_l(G729Random(seed)));
    return extract_l(L_shr(acc, 7));
}

Word16 SqrtBits(Word32 num)
{
    Word16 rez = 0;
    Word16 e = 0x4000;
    for (int i = 0; i < 14; i++) {
        Word32 acc = L_mult(add(rez, e), add(rez, e));
        if (L_sub(num, acc) >= 0)
            rez = add(rez, e);
        e = shr(e, 1);
    }
    return rez;
}

Word16 QuantEnergy(Word32 x, Word16 sh, Word16* enerQ)
{
    Word16 e, frac;
    Log2(x, &e, &frac);
    Word16 temp = sub(e, sh);
    Word16 eTmp = shl(temp, 10);
    eTmp = add(eTmp, mult_r(frac, 1024));  // 2^10 log2(x 2^-sh)

    if (sub(eTmp, -2721) <= 0) {  // -8 dB
        *enerQ = -12;
        return 0;
    }
    if (sub(eTmp, 22111) > 0) {  // 65 dB
        *enerQ = 66;
        return 31;
    }
    Word16 index;
    if (sub(eTmp, 4762) <= 0) {  // 14 dB
        eTmp = add(eTmp, 3401);
        index = mult(eTmp, 24);
        if (index < 1)
            index = 1;
        *enerQ = sub(shl(index, 2), 8);
        return index;
    }
    eTmp = sub(eTmp, 340);
    index = sub(shr(mult(eTmp, 193), 2), 1);
    if (index < 6)
        index = 6;
    *enerQ = add(shl(index, 1), 4);
    return index;
}

// Keeps the k best (candidate, codebook entry) pairs of one stage, smallest error first.
struct Survivors {
    Word16 vec[kCandidates][kOrder];
    Word16 from[kCandidates];
    Word16 entry[kCandidates];
};

void KeepBest(Word16* sum, int inputs, int entries, int k, Word16* from, Word16* entry)
{
    for (int q = 0; q < k; q++) {
        Word16 min = MAX_16;
        from[q] = 0;
        entry[q] = 0;
        for (int p = 0; p < inputs; p++) {
            for (int m = 0; m < entries; m++) {
                if (sub(sum[p * entries + m], min) < 0) {
                    min = sum[p * entries + m];
                    from[q] = Word16(p);
                    entry[q] = Word16(m);
                }
            }
        }
        sum[from[q] * entries + entry[q]] = MAX_16;
    }
}

Word16 SecondStage(int half, Word16 m, int l) { return kG729LspCb2[kG729SidCb2[half][m]][l]; }

// Error term scaled by the square of the predictor's (1 - sum) and by the LSF weight.
Word16 WeightedError(Word16 fgSum, Word16 weight, Word16 err)
{
    Word16 t = extract_h(L_shl(L_mult(fgSum, fgSum), 2));
    t = mult(t, weight);
    return extract_h(L_shl(L_mult(t, err), 3));
}

}  // namespace

Word16 G729Random(Word16* seed)
{
    *seed = extract_l(L_add(L_shr(L_mult(*seed, 31821), 1), 13849));
    return *seed;
}

void G729NoiseInit(G729NoiseState* noise)
{
    for (int i = 0; i < kMaNp; i++)
        Copy(kG729LspMa[0][i], noise->noiseFg[0][i], kOrder);
    for (int i = 0; i < kMaNp; i++) {
        for (int j = 0; j < kOrder; j++) {
            Word32 acc = L_mult(kG729LspMa[0][i][j], 19660);
            acc = L_mac(acc, kG729LspMa[1][i][j], 13107);
            noise->noiseFg[1][i][j] = extract_h(acc);
        }
    }
}

void G729CngExcitation(G729NoiseState* noise, Word16 curGain, Word16* exc, Word16* seed, bool encoder)
{
    if (curGain == 0) {
        for (int i = 0; i < kFrame; i++)
            exc[i] = 0;
        if (encoder) {
            for (int s = 0; s < kFrame; s += kSubframe)
                G729UpdateExcErr(noise->excErr, 0, kSubframe + 1);
        }
        return;
    }

    Word16* excg = noise->excg;
    Word16* excs = noise->excs;
    for (int iSubfr = 0; iSubfr < kFrame; iSubfr += kSubframe) {
        Word16* cur = exc + iSubfr;
        Word16 pos[4], sign[4];

        // Random adaptive and fixed codebook parameters.
        Word16 temp1 = G729Random(seed);
        Word16 frac = sub(temp1 & 3, 1);
        if (sub(frac, 2) == 0)
            frac = 0;
        temp1 = shr(temp1, 2);
        Word16 t0 = add(temp1 & 0x3F, 40);
        temp1 = shr(temp1, 6);
        Word16 temp2 = temp1 & 7;
        pos[0] = add(shl(temp2, 2), temp2);
        temp1 = shr(temp1, 3);
        sign[0] = temp1 & 1;
        temp1 = shr(temp1, 1);
        temp2 = temp1 & 7;
        temp2 = add(shl(temp2, 2), temp2);
        pos[1] = add(temp2, 1);
        temp1 = shr(temp1, 3);
        sign[1] = temp1 & 1;
        temp1 = G729Random(seed);
        temp2 = temp1 & 7;
        temp2 = add(shl(temp2, 2), temp2);
        pos[2] = add(temp2, 2);
        temp1 = shr(temp1, 3);
        sign[2] = temp1 & 1;
        temp1 = shr(temp1, 1);
        temp2 = temp1 & 0xF;
        pos[3] = add(temp2 & 1, 3);
        temp2 = shr(temp2, 1) & 7;
        temp2 = add(shl(temp2, 2), temp2);
        pos[3] = add(pos[3], temp2);
        temp1 = shr(temp1, 4);
        sign[3] = temp1 & 1;
        Word16 gp = G729Random(seed) & 0x1FFF;  // < 0.5 in Q14
        Word16 gp2 = shl(gp, 1);

        // Gaussian part scaled to the target gain.
        Word32 acc = 0;
        for (int i = 0; i < kSubframe; i++) {
            temp1 = Gauss(seed);
            acc = L_mac(acc, temp1, temp1);
            excg[i] = temp1;
        }
        acc = Inv_sqrt(L_shr(acc, 1));
        Word16 hi, lo;
        L_Extract(acc, &hi, &lo);
        temp1 = mult_r(curGain, kFrac1);
        temp1 = add(curGain, temp1);
        acc = Mpy_32_16(hi, lo, temp1);
        Word16 sh = norm_l(acc);
        temp1 = extract_h(L_shl(acc, sh));
        sh = sub(sh, 14);
        for (int i = 0; i < kSubframe; i++) {
            temp2 = mult_r(excg[i], temp1);
            excg[i] = shr_r(temp2, sh);
        }

        // Adaptive part plus Gaussian part.
        G729PredLt3(cur, t0, frac, kSubframe);
        Word16 max = 0;
        for (int i = 0; i < kSubframe; i++) {
            temp1 = mult_r(cur[i], gp2);
            temp1 = add(temp1, excg[i]);
            cur[i] = temp1;
            temp1 = abs_s(temp1);
            if (sub(temp1, max) > 0)
                max = temp1;
        }
        if (max == 0) {
            sh = 0;
        } else {
            sh = sub(3, norm_s(max));
            if (sh <= 0)
                sh = 0;
        }
        for (int i = 0; i < kSubframe; i++)
            excs[i] = shr(cur[i], sh);

        // Pulse gain: root of 4 x^2 + 2 b x + c.
        Word32 ener = 0;
        for (int i = 0; i < kSubframe; i++)
            ener = L_mac(ener, excs[i], excs[i]);
        Word16 interExc = 0;
        for (int i = 0; i < 4; i++) {
            if (sign[i] == 0)
                interExc = sub(interExc, excs[pos[i]]);
            else
                interExc = add(interExc, excs[pos[i]]);
        }
        acc = L_mult(curGain, kSubframe);
        acc = L_shr(acc, 6);
        temp1 = extract_l(acc);
        Word32 k = L_mult(curGain, temp1);
        temp1 = add(1, shl(sh, 1));
        acc = L_shr(k, temp1);
        acc = L_sub(acc, ener);
        interExc = shr(interExc, 1);
        acc = L_mac(acc, interExc, interExc);
        sh = add(sh, 1);

        if (acc < 0) {
            // No real root: Gaussian excitation alone.
            Copy(excg, cur, kSubframe);
            temp1 = Word16(abs_s(excg[pos[0]]) | abs_s(excg[pos[1]]));
            temp2 = Word16(abs_s(excg[pos[2]]) | abs_s(excg[pos[3]]));
            temp1 = Word16(temp1 | temp2);
            sh = (temp1 & 0x4000) == 0 ? 1 : 2;
            interExc = 0;
            for (int i = 0; i < 4; i++) {
                temp1 = shr(excg[pos[i]], sh);
                if (sign[i] == 0)
                    interExc = sub(interExc, temp1);
                else
                    interExc = add(interExc, temp1);
            }
            L_Extract(k, &hi, &lo);
            acc = Mpy_32_16(hi, lo, kK0);
            temp1 = sub(shl(sh, 1), 1);
            acc = L_shr(acc, temp1);
            acc = L_mac(acc, interExc, interExc);
            gp = 0;
        }

        temp2 = SqrtBits(acc);
        Word16 x1 = sub(temp2, interExc);
        Word16 x2 = negate(add(interExc, temp2));
        if (sub(abs_s(x2), abs_s(x1)) < 0)
            x1 = x2;
        temp1 = sub(2, sh);
        Word16 g = shr_r(x1, temp1);
        if (g >= 0) {
            if (sub(g, kGMax) > 0)
                g = kGMax;
        } else {
            if (add(g, kGMax) < 0)
                g = negate(kGMax);
        }
        for (int i = 0; i < 4; i++) {
            if (sign[i] != 0)
                cur[pos[i]] = add(cur[pos[i]], g);
            else
                cur[pos[i]] = sub(cur[pos[i]], g);
        }
        if (encoder)
            G729UpdateExcErr(noise->excErr, gp, t0);
    }
}

void G729QuantizeSidGain(const Word16* ener, const Word16* shEner, Word16 nbEner, Word16* enerQ, Word16* idx)
{
    Word32 x;
    Word16 sh1, hi, lo;
    if (nbEner == 0) {
        Word32 acc = L_deposit_l(ener[0]);
        acc = L_shl(acc, shEner[0]);
        L_Extract(acc, &hi, &lo);
        x = Mpy_32_16(hi, lo, kG729SidFact[0]);
        sh1 = 0;
    } else {
        sh1 = shEner[0];
        for (int i = 1; i < nbEner; i++)
            if (sub(shEner[i], sh1) < 0)
                sh1 = shEner[i];
        sh1 = add(sh1, 16 - kG729SidMarg[nbEner]);
        x = 0;
        for (int i = 0; i < nbEner; i++) {
            Word32 acc = L_shl(L_deposit_l(ener[i]), sub(sh1, shEner[i]));
            x = L_add(x, acc);
        }
        L_Extract(x, &hi, &lo);
        x = Mpy_32_16(hi, lo, kG729SidFact[nbEner]);
    }
    *idx = QuantEnergy(x, sh1, enerQ);
}

void G729QuantizeSidLsp(const G729NoiseState* noise, const Word16* lsp, Word16* lspQ, Word16 freqPrev[kMaNp][kOrder],
                        Word16* idx)
{
    Word16 lsf[kOrder], lsfQ[kOrder], weight[kOrder], tmpbuf[kOrder];
    Word16 errlsf[2][kOrder];

    G729LspToLsf(lsp, lsf);
    if (lsf[0] < kLsfLow)
        lsf[0] = kLsfLow;
    for (int i = 0; i < kOrder - 1; i++)
        if (sub(lsf[i + 1], lsf[i]) < 2 * kGap3)
            lsf[i + 1] = add(lsf[i], 2 * kGap3);
    if (lsf[kOrder - 1] > kLsfHigh)
        lsf[kOrder - 1] = kLsfHigh;
    if (lsf[kOrder - 1] < lsf[kOrder - 2])
        lsf[kOrder - 2] = sub(lsf[kOrder - 1], kGap3);

    G729LsfWeights(lsf, weight);
    for (int mode = 0; mode < 2; mode++)
        G729LspExtract(lsf, errlsf[mode], noise->noiseFg[mode], freqPrev, kG729NoiseMaSumInv[mode]);

    // First stage: the 4 best (predictor, entry) pairs by unweighted error, the 16-bit sum
    // (saturated entries included) scaled by the predictor's factor.
    Word16 sum[2 * 32];
    for (int p = 0; p < 2; p++) {
        for (int m = 0; m < 32; m++) {
            Word32 acc = 0;
            for (int l = 0; l < kOrder; l++) {
                Word16 t = sub(errlsf[p][l], kG729LspCb1[kG729SidCb1[m]][l]);
                acc = L_mac(acc, t, t);
            }
            sum[p * 32 + m] = mult(extract_h(acc), kG729SidCb1Scale[p]);
        }
    }
    Survivors s1;
    KeepBest(sum, 2, 32, kCandidates, s1.from, s1.entry);
    for (int q = 0; q < kCandidates; q++)
        for (int l = 0; l < kOrder; l++)
            s1.vec[q][l] = sub(errlsf[s1.from[q]][l], kG729LspCb1[kG729SidCb1[s1.entry[q]]][l]);

    // Second stage: the best entry of the 16 over the survivors, weighted.
    Word16 sum2[kCandidates * 16];
    for (int p = 0; p < kCandidates; p++) {
        const Word16* fgSum = kG729NoiseMaSum[s1.from[p]];
        for (int m = 0; m < 16; m++) {
            Word32 acc = 0;
            for (int l = 0; l < kOrder; l++) {
                Word16 t2 = sub(s1.vec[p][l], SecondStage(l < 5 ? 0 : 1, Word16(m), l));
                acc = L_mac(acc, WeightedError(fgSum[l], weight[l], t2), t2);
            }
            sum2[p * 16 + m] = extract_h(acc);
        }
    }
    Word16 from2, entry2;
    KeepBest(sum2, kCandidates, 16, 1, &from2, &entry2);

    idx[1] = s1.entry[from2];
    idx[2] = entry2;
    idx[0] = s1.from[from2];

    Copy(kG729LspCb1[kG729SidCb1[idx[1]]], tmpbuf, kOrder);
    for (int l = 0; l < kOrder; l++)
        tmpbuf[l] = add(tmpbuf[l], SecondStage(l < 5 ? 0 : 1, idx[2], l));

    G729LspExpand(tmpbuf, 10, 1, kOrder);
    G729LspCompose(tmpbuf, lsfQ, noise->noiseFg[idx[0]], freqPrev, kG729NoiseMaSum[idx[0]]);
    G729LspUpdate(tmpbuf, freqPrev);
    G729LspStability(lsfQ);
    G729LsfToLsp(lsfQ, lspQ);
}

void G729SidLspDecode(const G729NoiseState* noise, const Word16* index, Word16* lspQ, Word16 freqPrev[kMaNp][kOrder])
{
    Word16 tmpbuf[kOrder], lsfQ[kOrder];
    Copy(kG729LspCb1[kG729SidCb1[index[1]]], tmpbuf, kOrder);
    for (int l = 0; l < kOrder; l++)
        tmpbuf[l] = add(tmpbuf[l], SecondStage(l < 5 ? 0 : 1, index[2], l));

    // Minimum distance of about 10 (Q13) between neighbours.
    for (int j = 1; j < kOrder; j++) {
        Word32 acc = L_mult(tmpbuf[j - 1], 16384);
        acc = L_mac(acc, tmpbuf[j], -16384);
        acc = L_mac(acc, 10, 16384);
        Word16 k = extract_h(acc);
        if (k > 0) {
            tmpbuf[j - 1] = sub(tmpbuf[j - 1], k);
            tmpbuf[j] = add(tmpbuf[j], k);
        }
    }
    G729LspCompose(tmpbuf, lsfQ, noise->noiseFg[index[0]], freqPrev, kG729NoiseMaSum[index[0]]);
    G729LspUpdate(tmpbuf, freqPrev);
    G729LspStability(lsfQ);
    G729LsfToLsp(lsfQ, lspQ);
}

void G729CngDecode(G729DecoderState* st, Word16 pastFtyp, const Word16* parm, Word16* exc, Word16* lspOld,
                   Word16* az, Word16* seed, Word16 freqPrev[kMaNp][kOrder])
{
    Word16 dif = sub(pastFtyp, 1);
    if (parm[0] != 0) {
        st->sidGain = kG729SidGain[parm[4] & 31];
        G729SidLspDecode(&st->noise, &parm[1], st->lspSid, freqPrev);
    } else if (dif == 0) {
        // First SID lost: estimate the level from the last good frame.
        Word16 temp, ind;
        G729QuantizeSidGain(&st->sidSav, &st->shSidSav, 0, &temp, &ind);
        st->sidGain = kG729SidGain[ind];
    }
    if (dif == 0) {
        st->curGain = st->sidGain;
    } else {
        st->curGain = mult_r(st->curGain, kAGain0);
        st->curGain = add(st->curGain, mult_r(st->sidGain, kAGain1));
    }
    G729CngExcitation(&st->noise, st->curGain, exc, seed, false);
    G729InterpolateLpc(lspOld, st->lspSid, az);
    Copy(st->lspSid, lspOld, kOrder);
}

}  // namespace g729

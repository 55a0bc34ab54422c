// Switched moving-average LSP quantiser of G.729: encoder search and decoder.
#include "media/codecs/g729_internal.h"

namespace g729 {

namespace {

constexpr Word16 kPi04 = 1029;     // 0.04 pi in Q13
constexpr Word16 kPi92 = 23677;    // 0.92 pi in Q13
constexpr Word16 kConst10 = 20480;  // 10.0 in Q11
constexpr Word16 kConst12 = 19661;  // 1.2 in Q14

// First-stage vector nearest to the target (unweighted).
Word16 PreSelect(const Word16* rbuf, const Word16 cb1[][kOrder])
{
    Word16 cand = 0;
    Word32 dmin = MAX_32;
    for (int i = 0; i < 128; i++) {
        // The terms are squares: the saturating sum is the plain sum capped at MAX_32.
        i64 sum = 0;
        for (int j = 0; j < kOrder; j++) {
            Word32 t = sub(rbuf[j], cb1[i][j]);
            sum += 2 * t * t;
        }
        Word32 d = sum > MAX_32 ? MAX_32 : Word32(sum);
        if (L_sub(d, dmin) < 0) {
            dmin = d;
            cand = Word16(i);
        }
    }
    return cand;
}

// Best second-stage vector for coefficients from..to-1 (weighted).
Word16 SelectHalf(const Word16* rbuf, const Word16* cb1, const Word16* wegt, const Word16 cb2[][kOrder], int from,
                  int to)
{
    Word16 buf[kOrder];
    for (int j = from; j < to; j++)
        buf[j] = sub(rbuf[j], cb1[j]);
    Word16 index = 0;
    Word32 dmin = MAX_32;
    for (int k = 0; k < 32; k++) {
        // Each term has the sign of weight * t * t, never negative: cap the plain sum.
        i64 sum = 0;
        for (int j = from; j < to; j++) {
            Word16 t = sub(buf[j], cb2[k][j]);
            Word16 t2 = mult(wegt[j], t);
            sum += 2 * Word32(t2) * t;
        }
        Word32 d = sum > MAX_32 ? MAX_32 : Word32(sum);
        if (L_sub(d, dmin) < 0) {
            dmin = d;
            index = Word16(k);
        }
    }
    return index;
}

Word32 TotalDistortion(const Word16* wegt, const Word16* buf, const Word16* rbuf, const Word16* fgSum)
{
    Word32 dist = 0;
    for (int j = 0; j < kOrder; j++) {
        Word16 t = sub(buf[j], rbuf[j]);
        t = mult(t, fgSum[j]);
        Word32 acc = L_mult(wegt[j], t);
        Word16 t2 = extract_h(L_shl(acc, 4));
        dist = L_mac(dist, t2, t);
    }
    return dist;
}

void GetQuant(const Word16 cb1[][kOrder], const Word16 cb2[][kOrder], Word16 c0, Word16 c1, Word16 c2,
              const Word16 fg[kMaNp][kOrder], Word16 freqPrev[kMaNp][kOrder], Word16* lspq, const Word16* fgSum)
{
    Word16 buf[kOrder];
    for (int j = 0; j < 5; j++)
        buf[j] = add(cb1[c0][j], cb2[c1][j]);
    for (int j = 5; j < kOrder; j++)
        buf[j] = add(cb1[c0][j], cb2[c2][j]);
    G729LspExpand(buf, kGap1, 1, kOrder);
    G729LspExpand(buf, kGap2, 1, kOrder);
    G729LspCompose(buf, lspq, fg, freqPrev, fgSum);
    G729LspUpdate(buf, freqPrev);
    G729LspStability(lspq);
}

}  // namespace

void G729LsfWeights(const Word16* lsf, Word16* weight)
{
    Word16 buf[kOrder];
    buf[0] = sub(lsf[1], kPi04 + 8192);
    for (int i = 1; i < kOrder - 1; i++)
        buf[i] = sub(sub(lsf[i + 1], lsf[i - 1]), 8192);
    buf[kOrder - 1] = sub(kPi92 - 8192, lsf[kOrder - 2]);

    for (int i = 0; i < kOrder; i++) {
        if (buf[i] > 0) {
            weight[i] = 2048;
        } else {
            Word32 acc = L_mult(buf[i], buf[i]);
            Word16 t = extract_h(L_shl(acc, 2));
            acc = L_mult(t, kConst10);
            t = extract_h(L_shl(acc, 2));
            weight[i] = add(t, 2048);
        }
    }
    weight[4] = extract_h(L_shl(L_mult(weight[4], kConst12), 1));
    weight[5] = extract_h(L_shl(L_mult(weight[5], kConst12), 1));

    Word16 max = 0;
    for (int i = 0; i < kOrder; i++)
        if (sub(weight[i], max) > 0)
            max = weight[i];
    Word16 sft = norm_s(max);
    for (int i = 0; i < kOrder; i++)
        weight[i] = shl(weight[i], sft);
}

void G729LspExpand(Word16* buf, Word16 gap, int from, int to)
{
    for (int j = from; j < to; j++) {
        Word16 diff = sub(buf[j - 1], buf[j]);
        Word16 tmp = shr(add(diff, gap), 1);
        if (tmp > 0) {
            buf[j - 1] = sub(buf[j - 1], tmp);
            buf[j] = add(buf[j], tmp);
        }
    }
}

void G729LspCompose(const Word16* ele, Word16* lsf, const Word16 fg[kMaNp][kOrder], const Word16 freqPrev[kMaNp][kOrder],
                    const Word16* fgSum)
{
    for (int j = 0; j < kOrder; j++) {
        Word32 acc = L_mult(ele[j], fgSum[j]);
        for (int k = 0; k < kMaNp; k++)
            acc = L_mac(acc, freqPrev[k][j], fg[k][j]);
        lsf[j] = extract_h(acc);
    }
}

void G729LspExtract(const Word16* lsf, Word16* ele, const Word16 fg[kMaNp][kOrder], const Word16 freqPrev[kMaNp][kOrder],
                    const Word16* fgSumInv)
{
    for (int j = 0; j < kOrder; j++) {
        Word32 t = L_deposit_h(lsf[j]);
        for (int k = 0; k < kMaNp; k++)
            t = L_msu(t, freqPrev[k][j], fg[k][j]);
        Word16 tmp = extract_h(t);
        t = L_mult(tmp, fgSumInv[j]);
        ele[j] = extract_h(L_shl(t, 3));
    }
}

void G729LspUpdate(const Word16* ele, Word16 freqPrev[kMaNp][kOrder])
{
    for (int k = kMaNp - 1; k > 0; k--)
        Copy(freqPrev[k - 1], freqPrev[k], kOrder);
    Copy(ele, freqPrev[0], kOrder);
}

void G729LspStability(Word16* buf)
{
    for (int j = 0; j < kOrder - 1; j++) {
        if (L_sub(L_deposit_l(buf[j + 1]), L_deposit_l(buf[j])) < 0) {
            Word16 t = buf[j + 1];
            buf[j + 1] = buf[j];
            buf[j] = t;
        }
    }
    if (sub(buf[0], kLsfLow) < 0)
        buf[0] = kLsfLow;
    for (int j = 0; j < kOrder - 1; j++) {
        if (L_sub(L_sub(L_deposit_l(buf[j + 1]), L_deposit_l(buf[j])), kGap3) < 0)
            buf[j + 1] = add(buf[j], kGap3);
    }
    if (sub(buf[kOrder - 1], kLsfHigh) > 0)
        buf[kOrder - 1] = kLsfHigh;
}

void G729QuantizeLsp(G729EncoderState* st, const Word16* lsp, Word16* lspQ, Word16* ana)
{
    Word16 lsf[kOrder], lsfQ[kOrder], wegt[kOrder], rbuf[kOrder], buf[kOrder];
    Word16 cand[2], tindex1[2], tindex2[2];
    Word32 tdist[2];

    G729LspToLsf(lsp, lsf);
    G729LsfWeights(lsf, wegt);
    for (int mode = 0; mode < 2; mode++) {
        G729LspExtract(lsf, rbuf, kG729LspMa[mode], st->freqPrev, kG729LspMaSumInv[mode]);
        Word16 c = PreSelect(rbuf, st->lspCb1);
        cand[mode] = c;
        tindex1[mode] = SelectHalf(rbuf, st->lspCb1[c], wegt, st->lspCb2, 0, 5);
        for (int j = 0; j < 5; j++)
            buf[j] = add(st->lspCb1[c][j], st->lspCb2[tindex1[mode]][j]);
        G729LspExpand(buf, kGap1, 1, 5);
        tindex2[mode] = SelectHalf(rbuf, st->lspCb1[c], wegt, st->lspCb2, 5, kOrder);
        for (int j = 5; j < kOrder; j++)
            buf[j] = add(st->lspCb1[c][j], st->lspCb2[tindex2[mode]][j]);
        G729LspExpand(buf, kGap1, 5, kOrder);
        G729LspExpand(buf, kGap2, 1, kOrder);
        tdist[mode] = TotalDistortion(wegt, buf, rbuf, kG729LspMaSum[mode]);
    }
    Word16 mode = L_sub(tdist[1], tdist[0]) < 0 ? 1 : 0;
    ana[0] = Word16(shl(mode, 7) | cand[mode]);
    ana[1] = Word16(shl(tindex1[mode], 5) | tindex2[mode]);
    GetQuant(st->lspCb1, st->lspCb2, cand[mode], tindex1[mode], tindex2[mode], kG729LspMa[mode], st->freqPrev, lsfQ,
             kG729LspMaSum[mode]);
    G729LsfToLsp(lsfQ, lspQ);
}

void G729LspDecode(G729DecoderState* st, const Word16* prm, Word16* lspQ, Word16 erase)
{
    Word16 lsfQ[kOrder];
    if (erase == 0) {
        Word16 mode = shr(prm[0], 7) & 1;
        Word16 c0 = prm[0] & 127;
        Word16 c1 = shr(prm[1], 5) & 31;
        Word16 c2 = prm[1] & 31;
        GetQuant(kG729LspCb1, kG729LspCb2, c0, c1, c2, kG729LspMa[mode], st->freqPrev, lsfQ, kG729LspMaSum[mode]);
        Copy(lsfQ, st->prevLsp, kOrder);
        st->prevMa = mode;
    } else {
        // Erased: repeat the previous LSFs and keep the predictor memory consistent with them.
        Word16 buf[kOrder];
        Copy(st->prevLsp, lsfQ, kOrder);
        G729LspExtract(st->prevLsp, buf, kG729LspMa[st->prevMa], st->freqPrev, kG729LspMaSumInv[st->prevMa]);
        G729LspUpdate(buf, st->freqPrev);
    }
    G729LsfToLsp(lsfQ, lspQ);
}

}  // namespace g729

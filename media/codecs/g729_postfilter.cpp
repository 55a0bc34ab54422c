// Input and output high-pass filters and the Annex A post filter.
#include "media/codecs/g729_internal.h"

namespace g729 {

namespace {

constexpr Word16 kGamma2Pst = 18022;  // 0.55
constexpr Word16 kGamma1Pst = 22938;  // 0.70
constexpr Word16 kMu = 26214;         // 0.8
constexpr Word16 kAgcFac = 29491;     // 0.9
constexpr Word16 kAgcFac1 = 32767 - kAgcFac;
constexpr int kImpulse = 22;

// Second-order IIR with memory {y2 hi, y2 lo, y1 hi, y1 lo, x0, x1}; shift moves the sum to Q31.
template <int Shift, bool Double>
void HighPass(Word16* signal, int lg, Word16* mem, const Word16* b, const Word16* a)
{
    Word16 &y2Hi = mem[0], &y2Lo = mem[1], &y1Hi = mem[2], &y1Lo = mem[3], &x0 = mem[4], &x1 = mem[5];
    for (int i = 0; i < lg; i++) {
        Word16 x2 = x1;
        x1 = x0;
        x0 = signal[i];
        Word32 t = Mpy_32_16(y1Hi, y1Lo, a[1]);
        t = L_add(t, Mpy_32_16(y2Hi, y2Lo, a[2]));
        t = L_mac(t, x0, b[0]);
        t = L_mac(t, x1, b[1]);
        t = L_mac(t, x2, b[2]);
        t = L_shl(t, Shift);
        signal[i] = Double ? round(L_shl(t, 1)) : round(t);
        y2Hi = y1Hi;
        y2Lo = y1Lo;
        L_Extract(t, &y1Hi, &y1Lo);
    }
}

void PitchPostFilter(const Word16* signal, const Word16* scal, Word16 t0Min, Word16 t0Max, Word16* out)
{
    Word32 corMax = MIN_32;
    Word16 t0 = t0Min;
    i64 sumAbs = 0;
    int maxAbs = 0;
    for (int j = 0; j < kSubframe; j++)
        sumAbs += scal[j] < 0 ? -scal[j] : scal[j];
    for (int j = -t0Max; j < kSubframe; j++) {
        int m = scal[j] < 0 ? -scal[j] : scal[j];
        maxAbs = m > maxAbs ? m : maxAbs;
    }
    const bool plain = 2 * sumAbs * maxAbs < MAX_32;  // no partial sum can saturate
    for (Word16 i = t0Min; i <= t0Max; i++) {
        Word32 corr = 0;
        const Word16* p1 = scal - i;
        if (plain) {
            for (int j = 0; j < kSubframe; j++)
                corr += Word32(scal[j]) * p1[j];
            corr *= 2;
        } else {
            for (int j = 0; j < kSubframe; j++)
                corr = L_mac(corr, scal[j], p1[j]);
        }
        if (L_sub(corr, corMax) > 0) {
            corMax = corr;
            t0 = i;
        }
    }

    Word32 ener = 1;
    for (int i = 0; i < kSubframe; i++)
        ener = L_mac(ener, scal[i - t0], scal[i - t0]);
    Word32 ener0 = 1;
    for (int i = 0; i < kSubframe; i++)
        ener0 = L_mac(ener0, scal[i], scal[i]);
    if (corMax < 0)
        corMax = 0;

    Word32 temp = corMax;
    if (L_sub(ener, temp) > 0)
        temp = ener;
    if (L_sub(ener0, temp) > 0)
        temp = ener0;
    Word16 j = norm_l(temp);
    Word16 cmax = round(L_shl(corMax, j));
    Word16 en = round(L_shl(ener, j));
    Word16 en0 = round(L_shl(ener0, j));

    // Prediction gain below 3 dB: no pitch post filter.
    temp = L_mult(cmax, cmax);
    temp = L_sub(temp, L_shr(L_mult(en, en0), 1));
    if (temp < 0) {
        for (int i = 0; i < kSubframe; i++)
            out[i] = signal[i];
        return;
    }

    Word16 g0, gain;
    if (sub(cmax, en) > 0) {
        g0 = 21845;    // 1 / (1 + 0.5)
        gain = 10923;  // 0.5 / (1 + 0.5)
    } else {
        cmax = shr(mult(cmax, 16384), 1);
        en = shr(en, 1);
        Word16 i = add(cmax, en);
        if (i > 0) {
            gain = div_s(cmax, i);
            g0 = sub(32767, gain);
        } else {
            g0 = 32767;
            gain = 0;
        }
    }
    for (int i = 0; i < kSubframe; i++)
        out[i] = add(mult(g0, signal[i]), mult(gain, signal[i - t0]));
}

void Preemphasis(Word16* signal, Word16 g, Word16* memPre)
{
    Word16 temp = signal[kSubframe - 1];
    for (int i = kSubframe - 1; i > 0; i--)
        signal[i] = sub(signal[i], mult(g, signal[i - 1]));
    signal[0] = sub(signal[0], mult(g, *memPre));
    *memPre = temp;
}

Word32 ScaledEnergy(const Word16* x)
{
    Word32 s = 0;
    for (int i = 0; i < kSubframe; i++) {
        Word16 v = shr(x[i], 2);
        s = L_mac(s, v, v);
    }
    return s;
}

void Agc(const Word16* sigIn, Word16* sigOut, Word16* pastGain)
{
    Word32 s = ScaledEnergy(sigOut);
    if (s == 0) {
        *pastGain = 0;
        return;
    }
    Word16 e = sub(norm_l(s), 1);
    Word16 gainOut = round(L_shl(s, e));

    s = ScaledEnergy(sigIn);
    Word16 g0;
    if (s == 0) {
        g0 = 0;
    } else {
        Word16 i = norm_l(s);
        Word16 gainIn = round(L_shl(s, i));
        e = sub(e, i);
        s = L_deposit_l(div_s(gainOut, gainIn));
        s = L_shl(s, 7);
        s = L_shr(s, e);
        s = Inv_sqrt(s);
        i = round(L_shl(s, 9));
        g0 = mult(i, kAgcFac1);
    }
    Word16 gain = *pastGain;
    for (int i = 0; i < kSubframe; i++) {
        gain = mult(gain, kAgcFac);
        gain = add(gain, g0);
        sigOut[i] = extract_h(L_shl(L_mult(sigOut[i], gain), 3));
    }
    *pastGain = gain;
}

}  // namespace

void G729PreProcess(Word16* signal, int lg, Word16* mem) { HighPass<3, false>(signal, lg, mem, kG729PreB, kG729PreA); }

void G729PostProcess(Word16* signal, int lg, Word16* mem) { HighPass<2, true>(signal, lg, mem, kG729PostB, kG729PostA); }

void G729PostFilterInit(G729DecoderState* st)
{
    Set_zero(st->memSynPst, kOrder);
    Set_zero(st->res2Buf, kPitchMax + kSubframe);
    Set_zero(st->scalRes2Buf, kPitchMax + kSubframe);
    st->memPre = 0;
    st->pastGain = 4096;
}

void G729PostFilter(G729DecoderState* st, Word16* syn, const Word16* azIn, const Word16* t, Word16 ftyp)
{
    Word16 ap3[kOrder1], ap4[kOrder1], h[kImpulse];
    Word16* res2 = st->res2Buf + kPitchMax;
    Word16* scal = st->scalRes2Buf + kPitchMax;
    const Word16* az = azIn;

    for (int iSubfr = 0; iSubfr < kFrame; iSubfr += kSubframe) {
        Word16 t0Min = sub(*t++, 3);
        Word16 t0Max = add(t0Min, 6);
        if (sub(t0Max, kPitchMax) > 0) {
            t0Max = kPitchMax;
            t0Min = sub(t0Max, 6);
        }
        G729WeightAz(az, kGamma2Pst, ap3);
        G729WeightAz(az, kGamma1Pst, ap4);
        G729Residual(ap3, &syn[iSubfr], res2, kSubframe);
        for (int j = 0; j < kSubframe; j++)
            scal[j] = shr(res2[j], 2);

        if (sub(ftyp, 1) == 0)
            PitchPostFilter(res2, scal, t0Min, t0Max, st->resPst);
        else
            Copy(res2, st->resPst, kSubframe);

        // Tilt compensation from the impulse response of A(z/0.55) / A(z/0.70).
        Copy(ap3, h, kOrder1);
        Set_zero(&h[kOrder1], kImpulse - kOrder1);
        Word16 zero[kOrder] = {};
        G729SynthesisFilter(ap4, h, h, kImpulse, zero, false);
        Word32 l = L_mult(h[0], h[0]);
        for (int i = 1; i < kImpulse; i++)
            l = L_mac(l, h[i], h[i]);
        Word16 temp1 = extract_h(l);
        l = L_mult(h[0], h[1]);
        for (int i = 1; i < kImpulse - 1; i++)
            l = L_mac(l, h[i], h[i + 1]);
        Word16 temp2 = extract_h(l);
        if (temp2 <= 0) {
            temp2 = 0;
        } else {
            temp2 = mult(temp2, kMu);
            temp2 = div_s(temp2, temp1);
        }
        Preemphasis(st->resPst, temp2, &st->memPre);

        G729SynthesisFilter(ap4, st->resPst, &st->synPst[iSubfr], kSubframe, st->memSynPst, true);
        Agc(&syn[iSubfr], &st->synPst[iSubfr], &st->pastGain);

        Copy(&res2[kSubframe - kPitchMax], &res2[-kPitchMax], kPitchMax);
        Copy(&scal[kSubframe - kPitchMax], &scal[-kPitchMax], kPitchMax);
        az += kOrder1;
    }
    Copy(&syn[kFrame - kOrder], &syn[-kOrder], kOrder);
    Copy(st->synPst, syn, kFrame);
}

}  // namespace g729

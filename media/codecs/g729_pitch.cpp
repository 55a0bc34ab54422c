// Pitch analysis of the Annex A coder: open loop, closed loop, lag coding and the adaptive codebook.
#include "media/codecs/g729_internal.h"

namespace g729 {

namespace {

Word32 DotEven(const Word16* x, const Word16* y, int n, bool plain)
{
    if (plain) {
        Word32 sum = 0;
        for (int j = 0; j < n; j += 2)
            sum += Word32(x[j]) * y[j];
        return 2 * sum;
    }
    Word32 sum = 0;
    for (int j = 0; j < n; j += 2)
        sum = L_mac(sum, x[j], y[j]);
    return sum;
}

// True when no correlation of the frame's even samples with a delayed copy of the signal can
// saturate, so the plain sums are exact.
bool EvenCorrelationsFit(const Word16* sig)
{
    i64 sumAbs = 0;
    int maxAbs = 0;
    for (int j = 0; j < kFrame; j += 2)
        sumAbs += sig[j] < 0 ? -sig[j] : sig[j];
    for (int j = -kPitchMax; j < kFrame; j++) {
        int m = sig[j] < 0 ? -sig[j] : sig[j];
        maxAbs = m > maxAbs ? m : maxAbs;
    }
    return 2 * sumAbs * maxAbs < MAX_32;
}

Word32 Dot(const Word16* x, const Word16* y, int n) { return MacChain(0, x, y, n); }

// Correlation maximum normalised by the square root of the delayed-signal energy.
Word16 NormalisedMax(Word32 max, const Word16* delayed)
{
    Word32 sum = 1;
    for (int i = 0; i < kFrame; i += 2)
        sum = L_mac(sum, delayed[i], delayed[i]);
    sum = Inv_sqrt(sum);
    Word16 maxH, maxL, enH, enL;
    L_Extract(max, &maxH, &maxL);
    L_Extract(sum, &enH, &enL);
    return extract_l(Mpy_32(maxH, maxL, enH, enL));
}

// The lag of [from, to) in steps of step whose even-sample correlation exceeds *max first and
// most, and *max gets that correlation; best when none exceeds *max.
Word16 BestLag(const Word16* sig, bool plain, int from, int to, int step, Word16 best, Word32* max)
{
    for (int i = from; i < to; i += step) {
        Word32 s = DotEven(sig, sig - i, kFrame, plain);
        if (L_sub(s, *max) > 0) {
            *max = s;
            best = Word16(i);
        }
    }
    return best;
}

}  // namespace

Word16 G729PitchOpenLoop(const Word16* signal)
{
    Word16 scaled[kFrame + kPitchMax];
    Word16* sig = scaled + kPitchMax;

    Word32 sum = 0;
    bool ovf = false;
    for (int i = -kPitchMax; i < kFrame; i += 2) {
        Word32 p = L_mult(signal[i], signal[i]);
        Word32 r = L_add(sum, p);
        if (i64(sum) + p != r || (signal[i] == MIN_16))
            ovf = true;
        sum = r;
    }
    if (ovf) {
        for (int i = -kPitchMax; i < kFrame; i++)
            sig[i] = shr(signal[i], 3);
    } else if (L_sub(sum, 1048576) < 0) {
        for (int i = -kPitchMax; i < kFrame; i++)
            sig[i] = shl(signal[i], 3);
    } else {
        for (int i = -kPitchMax; i < kFrame; i++)
            sig[i] = signal[i];
    }

    const bool plain = EvenCorrelationsFit(sig);

    // Section 1: lags 20..39
    Word32 max = MIN_32;
    Word16 t1 = BestLag(sig, plain, 20, 40, 1, 20, &max);
    Word16 max1 = NormalisedMax(max, sig - t1);

    // Section 2: lags 40..79
    max = MIN_32;
    Word16 t2 = BestLag(sig, plain, 40, 80, 1, 40, &max);
    Word16 max2 = NormalisedMax(max, sig - t2);

    // Section 3: even lags 80..142, then the neighbours of the best
    max = MIN_32;
    Word16 best = BestLag(sig, plain, 80, 143, 2, 80, &max);
    Word16 t3 = BestLag(sig, plain, best + 1, best + 2, 1, best, &max);
    t3 = BestLag(sig, plain, best - 1, best, 1, t3, &max);
    Word16 max3 = NormalisedMax(max, sig - t3);

    // Favour lags that are submultiples of a longer one.
    Word16 i = sub(shl(t2, 1), t3);
    if (sub(abs_s(i), 5) < 0)
        max2 = add(max2, shr(max3, 2));
    i = add(i, t2);
    if (sub(abs_s(i), 7) < 0)
        max2 = add(max2, shr(max3, 2));
    i = sub(shl(t1, 1), t2);
    if (sub(abs_s(i), 5) < 0)
        max1 = add(max1, mult(max2, 6554));
    i = add(i, t1);
    if (sub(abs_s(i), 7) < 0)
        max1 = add(max1, mult(max2, 6554));

    if (sub(max1, max2) < 0) {
        max1 = max2;
        t1 = t2;
    }
    if (sub(max1, max3) < 0)
        t1 = t3;
    return t1;
}

void G729CorrHX(const Word16* h, const Word16* x, Word16* d)
{
    Word32 y32[kSubframe];
    Word32 max = 0;
    i64 sumAbs = 0;
    int maxAbs = 0;
    for (int j = 0; j < kSubframe; j++) {
        sumAbs += x[j] < 0 ? -x[j] : x[j];
        int m = h[j] < 0 ? -h[j] : h[j];
        maxAbs = m > maxAbs ? m : maxAbs;
    }
    const bool plain = 2 * sumAbs * maxAbs < MAX_32;  // no partial sum can saturate
    for (int i = 0; i < kSubframe; i++) {
        Word32 s = 0;
        if (plain) {
            for (int j = i; j < kSubframe; j++)
                s += Word32(x[j]) * h[j - i];
            s *= 2;
        } else {
            for (int j = i; j < kSubframe; j++)
                s = L_mac(s, x[j], h[j - i]);
        }
        y32[i] = s;
        s = L_abs(s);
        if (L_sub(s, max) > 0)
            max = s;
    }
    Word16 j = norm_l(max);
    if (sub(j, 16) > 0)
        j = 16;
    j = sub(18, j);
    for (int i = 0; i < kSubframe; i++)
        d[i] = extract_l(L_shr(y32[i], j));
}

void G729PredLt3(Word16* exc, Word16 t0, Word16 frac, int lg)
{
    const Word16* x0 = &exc[-t0];
    frac = negate(frac);
    if (frac < 0) {
        frac = add(frac, 3);
        x0--;
    }
    if (t0 >= lg + 11) {
        // Only past samples are read: when the sums cannot saturate, a plain 20-tap filter.
        Word16 c[20];
        int sumAbs = 0;
        for (int i = 0; i < 10; i++) {
            c[9 - i] = kG729Inter3[frac + 3 * i];
            c[10 + i] = kG729Inter3[3 - frac + 3 * i];
            sumAbs += (c[9 - i] < 0 ? -c[9 - i] : c[9 - i]) + (c[10 + i] < 0 ? -c[10 + i] : c[10 + i]);
        }
        const Word16* w = x0 - 9;
        int maxAbs = 0;
        for (int i = 0; i < lg + 19; i++) {
            int m = w[i] < 0 ? -w[i] : w[i];
            maxAbs = m > maxAbs ? m : maxAbs;
        }
        if (2 * i64(sumAbs) * maxAbs <= MAX_32) {
            for (int j = 0; j < lg; j++) {
                Word32 s = 0;
                for (int k = 0; k < 20; k++)
                    s += Word32(w[j + k]) * c[k];
                exc[j] = round(2 * s);
            }
            return;
        }
    }
    for (int j = 0; j < lg; j++) {
        const Word16* x1 = x0++;
        const Word16* x2 = x0;
        const Word16* c1 = &kG729Inter3[frac];
        const Word16* c2 = &kG729Inter3[sub(3, frac)];
        Word32 s = 0;
        for (int i = 0, k = 0; i < 10; i++, k += 3) {
            s = L_mac(s, x1[-i], c1[k]);
            s = L_mac(s, x2[i], c2[k]);
        }
        exc[j] = round(s);
    }
}

Word16 G729PitchClosedLoop(Word16* exc, const Word16* xn, const Word16* h, Word16 t0Min, Word16 t0Max, int iSubfr,
                           Word16* frac)
{
    Word16 dn[kSubframe], excTmp[kSubframe];
    G729CorrHX(h, xn, dn);

    Word32 max = MIN_32;
    Word16 t0 = t0Min;
    for (Word16 t = t0Min; t <= t0Max; t++) {
        Word32 corr = Dot(dn, &exc[-t], kSubframe);
        if (L_sub(corr, max) > 0) {
            max = corr;
            t0 = t;
        }
    }

    G729PredLt3(exc, t0, 0, kSubframe);
    max = Dot(dn, exc, kSubframe);
    *frac = 0;
    if (iSubfr == 0 && sub(t0, 84) > 0)
        return t0;

    Copy(exc, excTmp, kSubframe);
    G729PredLt3(exc, t0, -1, kSubframe);
    Word32 corr = Dot(dn, exc, kSubframe);
    if (L_sub(corr, max) > 0) {
        max = corr;
        *frac = -1;
        Copy(exc, excTmp, kSubframe);
    }
    G729PredLt3(exc, t0, 1, kSubframe);
    corr = Dot(dn, exc, kSubframe);
    if (L_sub(corr, max) > 0) {
        *frac = 1;
    } else {
        Copy(excTmp, exc, kSubframe);
    }
    return t0;
}

Word16 G729PitchGain(const Word16* xn, const Word16* y1, Word16* gCoeff)
{
    Word16 scaledY1[kSubframe];
    Word16 expYy, yy, expXy, xy;

    Word32 s = 1;
    if (!MacWithOverflow(y1, y1, kSubframe, &s)) {
        expYy = norm_l(s);
        yy = round(L_shl(s, expYy));
    } else {
        for (int i = 0; i < kSubframe; i++)
            scaledY1[i] = shr(y1[i], 2);
        s = 1;
        MacWithOverflow(scaledY1, scaledY1, kSubframe, &s);
        expYy = norm_l(s);
        yy = round(L_shl(s, expYy));
        expYy = sub(expYy, 4);
    }

    s = 0;
    if (!MacWithOverflow(xn, y1, kSubframe, &s)) {
        expXy = norm_l(s);
        xy = round(L_shl(s, expXy));
    } else {
        for (int i = 0; i < kSubframe; i++)
            scaledY1[i] = shr(y1[i], 2);
        s = 0;
        MacWithOverflow(xn, scaledY1, kSubframe, &s);
        expXy = norm_l(s);
        xy = round(L_shl(s, expXy));
        expXy = sub(expXy, 2);
    }

    gCoeff[0] = yy;
    gCoeff[1] = sub(15, expYy);
    gCoeff[2] = xy;
    gCoeff[3] = sub(15, expXy);

    if (sub(xy, 4) < 0)
        return 0;
    xy = shr(xy, 1);
    Word16 gain = div_s(xy, yy);
    gain = shr(gain, sub(expXy, expYy));
    if (sub(gain, 19661) > 0)
        gain = 19661;
    return gain;
}

Word16 G729EncLag3(Word16 t0, Word16 frac, Word16* t0Min, Word16* t0Max, int iSubfr)
{
    Word16 index;
    if (iSubfr == 0) {
        if (sub(t0, 85) <= 0)
            index = add(sub(add(add(t0, t0), t0), 58), frac);
        else
            index = add(t0, 112);
        *t0Min = sub(t0, 5);
        if (sub(*t0Min, kPitchMin) < 0)
            *t0Min = kPitchMin;
        *t0Max = add(*t0Min, 9);
        if (sub(*t0Max, kPitchMax) > 0) {
            *t0Max = kPitchMax;
            *t0Min = sub(*t0Max, 9);
        }
    } else {
        Word16 i = sub(t0, *t0Min);
        i = add(add(i, i), i);
        index = add(add(i, 2), frac);
    }
    return index;
}

void G729DecLag3(Word16 index, int iSubfr, Word16* t0, Word16* frac)
{
    if (iSubfr == 0) {
        if (sub(index, 197) < 0) {
            *t0 = add(mult(add(index, 2), 10923), 19);
            Word16 i = add(add(*t0, *t0), *t0);
            *frac = add(sub(index, i), 58);
        } else {
            *t0 = sub(index, 112);
            *frac = 0;
        }
    } else {
        Word16 t0Min = sub(*t0, 5);
        if (sub(t0Min, kPitchMin) < 0)
            t0Min = kPitchMin;
        Word16 t0Max = add(t0Min, 9);
        if (sub(t0Max, kPitchMax) > 0) {
            t0Max = kPitchMax;
            t0Min = sub(t0Max, 9);
        }
        Word16 i = sub(mult(add(index, 2), 10923), 1);
        *t0 = add(i, t0Min);
        i = add(add(i, i), i);
        *frac = sub(sub(index, 2), i);
    }
}

Word16 G729PitchParity(Word16 index)
{
    Word16 temp = shr(index, 1);
    Word16 sum = 1;
    for (int i = 0; i <= 5; i++) {
        temp = shr(temp, 1);
        sum = add(sum, temp & 1);
    }
    return sum & 1;
}

Word16 G729CheckParity(Word16 pitchIndex, Word16 parity)
{
    Word16 temp = shr(pitchIndex, 1);
    Word16 sum = 1;
    for (int i = 0; i <= 5; i++) {
        temp = shr(temp, 1);
        sum = add(sum, temp & 1);
    }
    sum = add(sum, parity);
    return sum & 1;
}

}  // namespace g729

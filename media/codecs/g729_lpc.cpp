// LPC analysis, LSP conversions and the short-term filters of the G.729 coder.
#include "media/codecs/g729_internal.h"

namespace g729 {

void G729Autocorr(const Word16* x, int m, Word16* rH, Word16* rL, Word16* expR0)
{
    Word16 y[kWindow];
    for (int i = 0; i < kWindow; i++)
        y[i] = mult_r(x[i], kG729Window[i]);

    Word16 e = 1;
    Word32 sum;
    for (;;) {
        sum = 1;  // never all zero
        if (!MacWithOverflow(y, y, kWindow, &sum))
            break;
        for (int i = 0; i < kWindow; i++)
            y[i] = shr(y[i], 2);
        e = add(e, 4);
    }
    Word16 norm = norm_l(sum);
    sum = L_shl(sum, norm);
    L_Extract(sum, &rH[0], &rL[0]);
    *expR0 = sub(e, norm);

    for (int i = 1; i <= m; i++) {
        // Bounded by the energy, which did not saturate: the plain sum is exact.
        Word32 s = 0;
        for (int j = 0; j < kWindow - i; j++)
            s += Word32(y[j]) * y[j + i];
        sum = L_shl(2 * s, norm);
        L_Extract(sum, &rH[i], &rL[i]);
    }
}

void G729LagWindow(int m, Word16* rH, Word16* rL)
{
    for (int i = 1; i <= m; i++) {
        Word32 x = Mpy_32(rH[i], rL[i], kG729LagWindowHi[i - 1], kG729LagWindowLo[i - 1]);
        L_Extract(x, &rH[i], &rL[i]);
    }
}

void G729Levinson(const Word16* rH, const Word16* rL, Word16* a, Word16* rc, Word16* err, Word16* oldA, Word16* oldRc)
{
    Word16 ah[kOrder1], al[kOrder1], anh[kOrder1], anl[kOrder1];
    Word16 hi, lo, kh, kl, alpH, alpL, alpExp;

    // K = A[1] = -R[1] / R[0]
    Word32 t1 = L_Comp(rH[1], rL[1]);
    Word32 t2 = L_abs(t1);
    Word32 t0 = Div_32(t2, rH[0], rL[0]);
    if (t1 > 0)
        t0 = L_negate(t0);
    L_Extract(t0, &kh, &kl);
    rc[0] = kh;
    t0 = L_shr(t0, 4);
    L_Extract(t0, &ah[1], &al[1]);

    // Alpha = R[0] * (1 - K^2)
    t0 = Mpy_32(kh, kl, kh, kl);
    t0 = L_abs(t0);
    t0 = L_sub(MAX_32, t0);
    L_Extract(t0, &hi, &lo);
    t0 = Mpy_32(rH[0], rL[0], hi, lo);
    alpExp = norm_l(t0);
    t0 = L_shl(t0, alpExp);
    L_Extract(t0, &alpH, &alpL);

    for (int i = 2; i <= kOrder; i++) {
        t0 = 0;
        for (int j = 1; j < i; j++)
            t0 = L_add(t0, Mpy_32(rH[j], rL[j], ah[i - j], al[i - j]));
        t0 = L_shl(t0, 4);
        t1 = L_Comp(rH[i], rL[i]);
        t0 = L_add(t0, t1);

        t1 = L_abs(t0);
        t2 = Div_32(t1, alpH, alpL);
        if (t0 > 0)
            t2 = L_negate(t2);
        t2 = L_shl(t2, alpExp);
        L_Extract(t2, &kh, &kl);
        rc[i - 1] = kh;

        if (sub(abs_s(kh), 32750) > 0) {
            // Unstable: keep the last stable filter.
            for (int j = 0; j <= kOrder; j++)
                a[j] = oldA[j];
            rc[0] = oldRc[0];
            rc[1] = oldRc[1];
            return;
        }

        for (int j = 1; j < i; j++) {
            t0 = Mpy_32(kh, kl, ah[i - j], al[i - j]);
            t0 = L_add(t0, L_Comp(ah[j], al[j]));
            L_Extract(t0, &anh[j], &anl[j]);
        }
        t2 = L_shr(t2, 4);
        L_Extract(t2, &anh[i], &anl[i]);

        t0 = Mpy_32(kh, kl, kh, kl);
        t0 = L_abs(t0);
        t0 = L_sub(MAX_32, t0);
        L_Extract(t0, &hi, &lo);
        t0 = Mpy_32(alpH, alpL, hi, lo);
        Word16 n = norm_l(t0);
        t0 = L_shl(t0, n);
        L_Extract(t0, &alpH, &alpL);
        alpExp = add(alpExp, n);

        for (int j = 1; j <= i; j++) {
            ah[j] = anh[j];
            al[j] = anl[j];
        }
    }

    *err = shr(alpH, alpExp);

    a[0] = 4096;
    oldA[0] = 4096;
    for (int i = 1; i <= kOrder; i++) {
        t0 = L_Comp(ah[i], al[i]);
        a[i] = round(L_shl(t0, 1));
        oldA[i] = a[i];
    }
    oldRc[0] = rc[0];
    oldRc[1] = rc[1];
}

namespace {

// Chebyshev evaluation of a polynomial of order 5 with its coefficients in Q(kQ), kQ 11 or 10
// (Q24 or Q23 arithmetic); the Q10 form serves polynomials whose Q11 coefficients overflow.
template <int kQ>
Word16 Chebps(Word16 x, const Word16* f)
{
    Word16 b0h, b0l, b1h, b1l, b2h = 1 << (kQ - 3), b2l = 0;
    Word32 t0 = L_mult(x, 1 << (kQ - 2));
    t0 = L_mac(t0, f[1], 4096);
    L_Extract(t0, &b1h, &b1l);
    for (int i = 2; i < 5; i++) {
        t0 = Mpy_32_16(b1h, b1l, x);
        t0 = L_shl(t0, 1);
        t0 = L_mac(t0, b2h, MIN_16);
        t0 = L_msu(t0, b2l, 1);
        t0 = L_mac(t0, f[i], 4096);
        L_Extract(t0, &b0h, &b0l);
        b2l = b1l;
        b2h = b1h;
        b1l = b0l;
        b1h = b0h;
    }
    t0 = Mpy_32_16(b1h, b1l, x);
    t0 = L_mac(t0, b2h, MIN_16);
    t0 = L_msu(t0, b2l, 1);
    t0 = L_mac(t0, f[5], 2048);
    t0 = L_shl(t0, 17 - kQ);
    return extract_h(t0);
}

// Sum and difference polynomials; returns true when a 16-bit coefficient overflowed.
bool SumDiffPolynomials(const Word16* a, Word16* f1, Word16* f2, Word16 scale, Word16 one)
{
    bool ovf = false;
    f1[0] = one;
    f2[0] = one;
    for (int i = 0; i < 5; i++) {
        i64 s = 2 * (i64(a[i + 1]) * scale) + 2 * (i64(a[kOrder - i]) * scale);
        i64 d = 2 * (i64(a[i + 1]) * scale) - 2 * (i64(a[kOrder - i]) * scale);
        ovf |= s != L_saturate(s) || d != L_saturate(d);
        Word16 x = extract_h(L_saturate(s));
        Word32 v = Word32(x) - f1[i];
        ovf |= v != saturate(v);
        f1[i + 1] = saturate(v);
        x = extract_h(L_saturate(d));
        v = Word32(x) + f2[i];
        ovf |= v != saturate(v);
        f2[i + 1] = saturate(v);
    }
    return ovf;
}

void LspPolynomial(const Word16* lsp, Word32* f)
{
    // All in Q24; lsp points at every second LSP.
    f[0] = L_mult(4096, 2048);
    f[1] = L_msu(0, lsp[0], 512);
    for (int i = 2; i <= 5; i++) {
        Word16 l = lsp[2 * (i - 1)];
        f[i] = f[i - 2];
        for (int j = i; j > 1; j--) {
            Word16 hi, lo;
            L_Extract(f[j - 1], &hi, &lo);
            Word32 t0 = Mpy_32_16(hi, lo, l);
            t0 = L_shl(t0, 1);
            f[j] = L_add(f[j], f[j - 2]);
            f[j] = L_sub(f[j], t0);
        }
        f[1] = L_msu(f[1], l, 512);
    }
}

}  // namespace

void G729AzToLsp(const Word16* a, Word16* lsp, const Word16* oldLsp)
{
    Word16 f1[6], f2[6];
    Word16 (*cheb)(Word16, const Word16*) = Chebps<11>;
    if (SumDiffPolynomials(a, f1, f2, 16384, 2048)) {
        SumDiffPolynomials(a, f1, f2, 8192, 1024);
        cheb = Chebps<10>;
    }

    int nf = 0;
    bool onF2 = false;
    const Word16* coef = f1;
    Word16 xlow = kG729Grid[0];
    Word16 ylow = cheb(xlow, coef);
    int j = 0;
    while (nf < kOrder && j < 50) {
        j++;
        Word16 xhigh = xlow;
        Word16 yhigh = ylow;
        xlow = kG729Grid[j];
        ylow = cheb(xlow, coef);
        if (L_mult(ylow, yhigh) <= 0) {
            for (int i = 0; i < 2; i++) {
                Word16 xmid = add(shr(xlow, 1), shr(xhigh, 1));
                Word16 ymid = cheb(xmid, coef);
                if (L_mult(ylow, ymid) <= 0) {
                    yhigh = ymid;
                    xhigh = xmid;
                } else {
                    ylow = ymid;
                    xlow = xmid;
                }
            }
            // Linear interpolation: xint = xlow - ylow * (xhigh - xlow) / (yhigh - ylow)
            Word16 x = sub(xhigh, xlow);
            Word16 y = sub(yhigh, ylow);
            Word16 xint;
            if (y == 0) {
                xint = xlow;
            } else {
                Word16 sign = y;
                y = abs_s(y);
                Word16 e = norm_s(y);
                y = shl(y, e);
                y = div_s(16383, y);
                Word32 t0 = L_mult(x, y);
                t0 = L_shr(t0, sub(20, e));
                y = extract_l(t0);
                if (sign < 0)
                    y = negate(y);
                t0 = L_mult(ylow, y);
                t0 = L_shr(t0, 11);
                xint = sub(xlow, extract_l(t0));
            }
            lsp[nf++] = xint;
            xlow = xint;
            onF2 = !onF2;
            coef = onF2 ? f2 : f1;
            ylow = cheb(xlow, coef);
        }
    }
    if (nf < kOrder) {
        for (int i = 0; i < kOrder; i++)
            lsp[i] = oldLsp[i];
    }
}

void G729LspToAz(const Word16* lsp, Word16* a)
{
    Word32 f1[6], f2[6];
    LspPolynomial(&lsp[0], f1);
    LspPolynomial(&lsp[1], f2);
    for (int i = 5; i > 0; i--) {
        f1[i] = L_add(f1[i], f1[i - 1]);
        f2[i] = L_sub(f2[i], f2[i - 1]);
    }
    a[0] = 4096;
    for (int i = 1, j = 10; i <= 5; i++, j--) {
        a[i] = extract_l(L_shr_r(L_add(f1[i], f2[i]), 13));
        a[j] = extract_l(L_shr_r(L_sub(f1[i], f2[i]), 13));
    }
}

void G729InterpolateLpc(const Word16* lspOld, const Word16* lspNew, Word16* az)
{
    Word16 lsp[kOrder];
    for (int i = 0; i < kOrder; i++)
        lsp[i] = add(shr(lspNew[i], 1), shr(lspOld[i], 1));
    G729LspToAz(lsp, az);
    G729LspToAz(lspNew, az + kOrder1);
}

void G729LsfToLsp(const Word16* lsf, Word16* lsp)
{
    for (int i = 0; i < kOrder; i++) {
        Word16 freq = mult(lsf[i], 20861);  // 1 / (2 pi) in Q17
        Word16 ind = shr(freq, 8);
        Word16 offset = freq & 0x00ff;
        if (sub(ind, 63) > 0)
            ind = 63;
        Word32 t = L_mult(kG729CosSlope2[ind], offset);
        lsp[i] = add(kG729CosTable2[ind], extract_l(L_shr(t, 13)));
    }
}

void G729LspToLsf(const Word16* lsp, Word16* lsf)
{
    Word16 ind = 63;
    for (int i = kOrder - 1; i >= 0; i--) {
        while (sub(kG729CosTable2[ind], lsp[i]) < 0) {
            ind = sub(ind, 1);
            if (ind <= 0)
                break;
        }
        Word16 offset = sub(lsp[i], kG729CosTable2[ind]);
        Word32 t = L_mult(kG729AcosSlope2[ind], offset);
        Word16 freq = add(shl(ind, 9), extract_l(L_shr(t, 12)));
        lsf[i] = mult(freq, 25736);  // 2 pi in Q12
    }
}

void G729LspToLsfVad(const Word16* lsp, Word16* lsf)
{
    Word16 ind = 63;
    for (int i = kOrder - 1; i >= 0; i--) {
        while (sub(kG729CosTable[ind], lsp[i]) < 0)
            ind = sub(ind, 1);
        Word32 t = L_mult(sub(lsp[i], kG729CosTable[ind]), kG729AcosSlope[ind]);
        Word16 tmp = round(L_shl(t, 3));
        lsf[i] = add(tmp, shl(ind, 8));
    }
}

void G729WeightAz(const Word16* a, Word16 gamma, Word16* ap)
{
    ap[0] = a[0];
    Word16 fac = gamma;
    for (int i = 1; i < kOrder; i++) {
        ap[i] = round(L_mult(a[i], fac));
        fac = round(L_mult(fac, gamma));
    }
    ap[kOrder] = round(L_mult(a[kOrder], fac));
}

void G729Residual(const Word16* a, const Word16* x, Word16* y, int lg)
{
    i64 sumA = 0;
    for (int j = 0; j <= kOrder; j++)
        sumA += a[j] < 0 ? -a[j] : a[j];
    int maxX = 0;
    for (int i = -kOrder; i < lg; i++) {
        int m = x[i] < 0 ? -x[i] : x[i];
        maxX = m > maxX ? m : maxX;
    }
    if (2 * sumA * maxX <= MAX_32) {
        // No partial sum can saturate: plain arithmetic.
        for (int i = 0; i < lg; i++) {
            Word32 s = 0;
            for (int j = 0; j <= kOrder; j++)
                s += Word32(a[j]) * x[i - j];
            y[i] = round(L_shl(2 * s, 3));
        }
        return;
    }
    for (int i = 0; i < lg; i++) {
        Word32 s = L_mult(x[i], a[0]);
        for (int j = 1; j <= kOrder; j++)
            s = L_mac(s, a[j], x[i - j]);
        s = L_shl(s, 3);
        y[i] = round(s);
    }
}

bool G729SynthesisFilter(const Word16* a, const Word16* x, Word16* y, int lg, Word16* mem, bool update)
{
    Word16 tmp[kOrder + kFrame];
    bool ovf = false;
    int maxY = 0;
    for (int i = 0; i < kOrder; i++) {
        tmp[i] = mem[i];
        int m = mem[i] < 0 ? -mem[i] : mem[i];
        maxY = m > maxY ? m : maxY;
    }
    i64 sumA = 0;
    for (int j = 1; j <= kOrder; j++)
        sumA += a[j] < 0 ? -a[j] : a[j];
    int maxX = 0;
    for (int i = 0; i < lg; i++) {
        int m = x[i] < 0 ? -x[i] : x[i];
        maxX = m > maxX ? m : maxX;
    }
    const i64 a0 = a[0] < 0 ? -a[0] : a[0];
    Word16* yy = tmp + kOrder;
    for (int i = 0; i < lg; i++) {
        i64 s;
        if (2 * (a0 * maxX + sumA * maxY) <= MAX_32) {
            // No partial sum can saturate: plain arithmetic.
            Word32 acc = Word32(x[i]) * a[0];
            for (int j = 1; j <= kOrder; j++)
                acc -= Word32(a[j]) * yy[i - j];
            s = 2 * i64(acc);
        } else {
            s = 2 * i64(x[i]) * a[0];
            if (s != L_saturate(s)) {
                ovf = true;
                s = L_saturate(s);
            }
            for (int j = 1; j <= kOrder; j++) {
                i64 p = 2 * i64(a[j]) * yy[i - j];
                if (p == i64(1) << 31) {  // -32768 * -32768 saturates in the product
                    p = MAX_32;
                    ovf = true;
                }
                s -= p;
                if (s != L_saturate(s)) {
                    ovf = true;
                    s = L_saturate(s);
                }
            }
        }
        Word32 r = L_saturate(s * 8);
        if (r != s * 8 || r > MAX_32 - 0x8000)
            ovf = true;
        yy[i] = round(r);
        int m = yy[i] < 0 ? -yy[i] : yy[i];
        maxY = m > maxY ? m : maxY;
    }
    for (int i = 0; i < lg; i++)
        y[i] = yy[i];
    if (update) {
        for (int i = 0; i < kOrder; i++)
            mem[i] = y[lg - kOrder + i];
    }
    return ovf;
}

}  // namespace g729

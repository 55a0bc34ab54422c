// Per-block analysis of the decoded signal: LPC, residual, weighted signal, coarse pitch on a
// 2 kHz decimated signal, fine pitch at 16 kHz; and the voicing measure of a new burst.
#include <cstring>

#include "media/codecs/basic_op_g191.h"
#include "media/codecs/g722_plc_internal.h"

using namespace basic_op::g191;

namespace {

constexpr int kCur = kG722PlcHistory;  // index of the current block in history
constexpr i16 kUnstable = 32750;

// The filters accumulate exactly in 64 bits and saturate once.
inline i16 Sat16(i64 v) { return v > MAX_16 ? MAX_16 : (v < MIN_16 ? MIN_16 : i16(v)); }

// sum a[k] x[-k] over the LPC order, Q12 coefficients, rounded.
inline i16 Q12Sum(const i16* a, const i16* x)
{
    i64 acc = 2048;
    for (int k = 0; k <= kG722PlcOrder; k++)
        acc += i32(a[k]) * x[-k];
    return Sat16(acc >> 12);
}

// Normalised squared correlation c^2 / (e0 * e1) in Q15, 0 for c <= 0. The quotient is
// estimated in double precision and then made exact with 128-bit products, which costs far
// less than a 128-bit division.
Word16 NormCorr2(i64 c, i64 e0, i64 e1)
{
    if (c <= 0 || e0 <= 0 || e1 <= 0)
        return 0;
    __int128 num = __int128(c) * c * 32768;
    __int128 den = __int128(e0) * e1;
    if (num >= den * 32767)
        return 32767;
    i64 q = i64(double(c) * double(c) * 32768.0 / (double(e0) * double(e1)));
    q = q < 0 ? 0 : (q > 32766 ? 32766 : q);
    while (q > 0 && __int128(q) * den > num)
        q--;
    while (__int128(q + 1) * den <= num)
        q++;
    return Word16(q);
}

i64 Dot(const i16* x, const i16* y, int n)
{
    i64 s = 0;
    for (int i = 0; i < n; i++)
        s += i32(x[i]) * y[i];
    return s;
}

// log2 of a positive 64-bit value in Q9.
Word16 Log2Q9(i64 v)
{
    if (v <= 0)
        return 0;
    int shift = 0;
    while (v > MAX_32) {
        v >>= 1;
        shift++;
    }
    Word16 e, f;
    Log2(Word32(v), &e, &f);
    return add(shl(add(e, Word16(shift)), 9), shr(f, 6));
}

// Autocorrelation of the windowed block, normalised, as DPF pairs.
void Autocorrelation(const i16* x, Word16* rh, Word16* rl)
{
    Word16 y[kG722PlcFrame];
    for (int i = 0; i < kG722PlcFrame; i++)
        y[i] = mult_r(x[i], kG722PlcWindow[i]);
    Word32 r0;
    for (;;) {
        r0 = 1;
        if (!Mac0WithOverflow(y, y, kG722PlcFrame, &r0))
            break;
        for (int i = 0; i < kG722PlcFrame; i++)
            y[i] = shr(y[i], 2);
    }
    Word16 norm = norm_l(r0);
    L_Extract(L_shl(r0, norm), &rh[0], &rl[0]);
    for (int k = 1; k <= kG722PlcOrder; k++) {
        // No partial sum can exceed the energy, which did not overflow.
        Word32 acc = 0;
        for (int n = k; n < kG722PlcFrame; n++)
            acc += Word32(y[n]) * y[n - k];
        Word16 hi, lo;
        L_Extract(L_shl(acc, norm), &hi, &lo);
        L_Extract(Mpy_32_16(hi, lo, kG722PlcLagWindow[k - 1]), &rh[k], &rl[k]);
    }
    // A floor of white noise (1.0001) keeps the solution well conditioned.
    Word32 r = L_Comp(rh[0], rl[0]);
    L_Extract(L_add(r, L_shr(r, 13)), &rh[0], &rl[0]);
    if (rh[0] < 0)  // the floor saturated
        L_Extract(MAX_32, &rh[0], &rl[0]);
}

// Levinson-Durbin in double precision; false when a reflection coefficient reaches the limit.
bool Levinson(const Word16* rh, const Word16* rl, i16* a)
{
    Word16 ah[kG722PlcOrder + 1], al[kG722PlcOrder + 1], anh[kG722PlcOrder + 1], anl[kG722PlcOrder + 1];
    Word16 kh, kl, hi, lo, alpH, alpL;
    Word32 t0 = L_Comp(rh[1], rl[1]);
    Word32 t2 = Div_32(L_abs(t0), rh[0], rl[0]);
    if (t0 > 0)
        t2 = L_negate(t2);
    L_Extract(t2, &kh, &kl);
    if (abs_s(kh) > kUnstable)
        return false;
    L_Extract(L_shr(t2, 4), &ah[1], &al[1]);
    t0 = L_sub(MAX_32, L_abs(Mpy_32(kh, kl, kh, kl)));
    L_Extract(t0, &hi, &lo);
    t0 = Mpy_32(rh[0], rl[0], hi, lo);
    Word16 alpExp = norm_l(t0);
    L_Extract(L_shl(t0, alpExp), &alpH, &alpL);
    for (int i = 2; i <= kG722PlcOrder; i++) {
        t0 = 0;
        for (int j = 1; j < i; j++)
            t0 = L_add(t0, Mpy_32(rh[j], rl[j], ah[i - j], al[i - j]));
        t0 = L_add(L_shl(t0, 4), L_Comp(rh[i], rl[i]));
        t2 = Div_32(L_abs(t0), alpH, alpL);
        if (t0 > 0)
            t2 = L_negate(t2);
        t2 = L_shl(t2, alpExp);
        L_Extract(t2, &kh, &kl);
        if (abs_s(kh) > kUnstable)
            return false;
        for (int j = 1; j < i; j++)
            L_Extract(L_add(Mpy_32(kh, kl, ah[i - j], al[i - j]), L_Comp(ah[j], al[j])), &anh[j], &anl[j]);
        L_Extract(L_shr(t2, 4), &anh[i], &anl[i]);
        t0 = L_sub(MAX_32, L_abs(Mpy_32(kh, kl, kh, kl)));
        L_Extract(t0, &hi, &lo);
        t0 = Mpy_32(alpH, alpL, hi, lo);
        Word16 j = norm_l(t0);
        L_Extract(L_shl(t0, j), &alpH, &alpL);
        alpExp = add(alpExp, j);
        for (int k = 1; k <= i; k++) {
            ah[k] = anh[k];
            al[k] = anl[k];
        }
    }
    a[0] = 4096;
    for (int i = 1; i <= kG722PlcOrder; i++)
        a[i] = round(L_shl(L_Comp(ah[i], al[i]), 1));
    return true;
}

void Lpc(G722PlcState* p)
{
    Word16 rh[kG722PlcOrder + 1], rl[kG722PlcOrder + 1];
    Autocorrelation(p->history + kCur, rh, rl);
    i16 a[kG722PlcOrder + 1];
    if (!Levinson(rh, rl, a)) {
        memcpy(p->lpc, p->lpcPrev, sizeof(p->lpc));
        return;
    }
    memcpy(p->lpcPrev, p->lpc, sizeof(p->lpc));
    for (int k = 0; k <= kG722PlcOrder; k++)
        p->lpc[k] = mult_r(a[k], kG722PlcExpansion[k]);
}

// Residual through A(z) into e, and its level. When the coefficients' magnitudes times the
// largest sample cannot leave 32 bits, no partial sum can either: the block is then filtered
// tap by tap over all samples in 32 bits, which the compiler vectorises.
void Residual(G722PlcState* p, i16* e)
{
    const i16* x = p->history + kCur;
    i64 magnitudes = 0;
    for (int k = 0; k <= kG722PlcOrder; k++)
        magnitudes += p->lpc[k] < 0 ? -i64(p->lpc[k]) : i64(p->lpc[k]);
    if (magnitudes * 32768 + 2048 <= MAX_32) {
        i32 acc[kG722PlcFrame];
        for (int n = 0; n < kG722PlcFrame; n++)
            acc[n] = 2048;
        for (int k = 0; k <= kG722PlcOrder; k++) {
            const i32 a = p->lpc[k];
            const i16* xk = x - k;
            for (int n = 0; n < kG722PlcFrame; n++)
                acc[n] += a * xk[n];
        }
        for (int n = 0; n < kG722PlcFrame; n++)
            e[n] = Sat16(acc[n] >> 12);
    } else {
        for (int n = 0; n < kG722PlcFrame; n++)
            e[n] = Q12Sum(p->lpc, x + n);
    }
    i32 sum = 0;
    for (int n = 0; n < kG722PlcFrame; n++)
        sum += abs_s(e[n]);
    p->residualLevel = saturate(sum / (kG722PlcFrame / 2));
    memmove(p->residual, p->residual + kG722PlcFrame, (kG722PlcMaxPitch + 1 - kG722PlcFrame) * sizeof(i16));
    memcpy(p->residual + kG722PlcMaxPitch + 1 - kG722PlcFrame, e, kG722PlcFrame * sizeof(i16));
}

// The decimation filter's taps, last first.
struct ReversedDecimFilter {
    i16 taps[kG722PlcDecimTaps];
    ReversedDecimFilter()
    {
        for (int j = 0; j < kG722PlcDecimTaps; j++)
            taps[j] = kG722PlcDecimFilter[kG722PlcDecimTaps - 1 - j];
    }
};
const ReversedDecimFilter kReversed;

// Residual through 1/A(z/0.75), low-passed and decimated by 8 into the coarse-pitch history.
void Decimate(G722PlcState* p, const i16* e)
{
    i16 aw[kG722PlcOrder + 1];
    for (int k = 0; k <= kG722PlcOrder; k++)
        aw[k] = mult_r(p->lpc[k], kG722PlcWeighting[k]);
    i16 w[kG722PlcDecimTaps - 1 + kG722PlcFrame];
    memcpy(w, p->decimMem, sizeof(p->decimMem));
    G722PlcSynthesis(aw, e, w + kG722PlcDecimTaps - 1, kG722PlcFrame, p->weightMem);
    memmove(p->decimated, p->decimated + kG722PlcDecimFrame, kG722PlcDecimHistory * sizeof(i16));
    for (int m = 0; m < kG722PlcDecimFrame; m++) {
        const i16* oldest = w + 8 * m + 7;
        // The taps' magnitudes sum to 56284, so the sum stays below 2^31 and 32 bits hold it
        // exactly; the compiler vectorises the loop then (forwards over samples and taps).
        i32 acc = 0x4000;
        for (int j = 0; j < kG722PlcDecimTaps; j++)
            acc += i32(kReversed.taps[j]) * oldest[j];
        p->decimated[kG722PlcDecimHistory + m] = Sat16(acc >> 15);
    }
    memcpy(p->decimMem, w + kG722PlcFrame, sizeof(p->decimMem));
}

// Coarse pitch at 2 kHz: best normalised correlation, then a preference for sub-multiples.
i16 CoarsePitch(G722PlcState* p)
{
    constexpr int kLen = 30, kMinLag = 4, kMaxLag = kG722PlcMaxPitch / 8;
    const int n = kG722PlcDecimHistory + kG722PlcDecimFrame;
    i16 x[n];
    i16 peak = 0;
    for (int i = 0; i < n; i++)
        if (abs_s(p->decimated[i]) > peak)
            peak = abs_s(p->decimated[i]);
    // A common exponent keeps the products small: the samples are brought below 2^12.
    p->decimExp = peak == 0 ? 31 : Word16(norm_s(peak) - 3);
    for (int i = 0; i < n; i++)
        x[i] = shl(p->decimated[i], p->decimExp >= 16 ? 0 : p->decimExp);
    const i16* target = x + n - kLen;
    // The samples are below 2^12 in magnitude, so 30 products sum exactly in 32 bits, which
    // the compiler turns into pairwise multiply-adds. The lagged energy slides from lag to lag.
    auto dot = [](const i16* a, const i16* b) {
        i32 s = 0;
        for (int i = 0; i < kLen; i++)
            s += i32(a[i]) * b[i];
        return s;
    };
    i64 e0 = dot(target, target);
    i32 e1 = dot(target - kMinLag, target - kMinLag);
    Word16 corr[kMaxLag + 1] = {};
    int best = 0;
    for (int lag = kMinLag; lag <= kMaxLag; lag++) {
        if (lag > kMinLag) {
            const i16* in = target - lag;
            e1 += i32(in[0]) * in[0] - i32(in[kLen]) * in[kLen];
        }
        corr[lag] = NormCorr2(dot(target, target - lag), e0, e1);
        if (best == 0 || corr[lag] > corr[best])
            best = lag;
    }
    if (corr[best] == 0)
        return p->coarsePitch;
    for (int k = 5; k >= 2; k--) {
        int sub = (best + k / 2) / k;
        int pick = 0;
        for (int lag = sub - 1; lag <= sub + 1; lag++)
            if (lag >= 5 && lag < best && (pick == 0 || corr[lag] > corr[pick]))
                pick = lag;
        if (pick && corr[pick] >= mult(kG722PlcMultipleThreshold[k - 2], corr[best]))
            return i16(pick * 8);
    }
    return i16(best * 8);
}

void FinePitch(G722PlcState* p)
{
    const i16* end = p->history + kCur + kG722PlcFrame;
    // The coarse search reaches down to 32, below the shortest pitch: clamp both ends.
    auto clamp = [](int lag) { return lag < kG722PlcMinPitch ? kG722PlcMinPitch : (lag > kG722PlcMaxPitch ? kG722PlcMaxPitch : lag); };
    int lo = clamp(p->coarsePitch - 3), hi = clamp(p->coarsePitch + 3);
    int best = 0;
    i64 bestC = 0, bestE = 1, bestE0 = 1;
    Word16 bestR = -1;
    // The energies of the target (the last len samples) and of the lagged segment slide from
    // one lag to the next; for lags below a block the target grows with the lag.
    auto sq = [end](int i) { return i64(i32(end[i]) * end[i]); };
    int len = lo < kG722PlcFrame ? lo : kG722PlcFrame;
    i64 e0 = Dot(end - len, end - len, len), e = Dot(end - len - lo, end - len - lo, len);
    for (int lag = lo; lag <= hi; lag++) {
        if (lag > lo) {
            int prev = lag - 1;
            if (prev < kG722PlcFrame) {
                e0 += sq(-lag);
                e += sq(-2 * lag) + sq(-2 * lag + 1) - sq(-lag);
            } else {
                e += sq(-kG722PlcFrame - lag) - sq(-lag);
            }
            len = lag < kG722PlcFrame ? lag : kG722PlcFrame;
        }
        const i16* t = end - len;
        i64 c = Dot(t, t - lag, len);
        Word16 r = NormCorr2(c, e0, e);
        if (r > bestR) {
            bestR = r;
            best = lag;
            bestC = c;
            bestE = e;
            bestE0 = e0;
        }
    }
    p->pitch = i16(best);
    if (bestC <= 0 || bestE <= 0) {
        p->periodGain = 0;
        p->pitchGainLog = 0;
        return;
    }
    i64 g = (bestC * 16384) / bestE;
    p->periodGain = i16(g > 16384 ? 16384 : g);
    // Energy left after pitch prediction: e0 - c^2 / e.
    i64 left = bestE0 - i64((__int128(bestC) * bestC) / bestE);
    p->pitchGainLog =
        left <= 0 ? i16(20 * 512) : mult(sub(Log2Q9(bestE0), Log2Q9(left)), 24660);
}

}  // namespace

void G722PlcSynthesis(const i16* a, const i16* x, i16* y, int n, i16* mem)
{
    // The eight past outputs stay in registers, y1 the newest; it enters the sum last, so that
    // only its product lies on the path from one output to the next.
    static_assert(kG722PlcOrder == 8);
    const i64 a1 = a[1], a2 = a[2], a3 = a[3], a4 = a[4], a5 = a[5], a6 = a[6], a7 = a[7], a8 = a[8];
    i64 y1 = mem[7], y2 = mem[6], y3 = mem[5], y4 = mem[4], y5 = mem[3], y6 = mem[2], y7 = mem[1], y8 = mem[0];
    for (int i = 0; i < n; i++) {
        i64 older = a8 * y8 + a7 * y7 + a6 * y6 + a5 * y5 + a4 * y4 + a3 * y3 + a2 * y2;
        i16 out = Sat16((i64(x[i]) * 4096 + 2048 - older - a1 * y1) >> 12);
        y[i] = out;
        y8 = y7, y7 = y6, y6 = y5, y5 = y4, y4 = y3, y3 = y2, y2 = y1, y1 = out;
    }
    if (n >= kG722PlcOrder)
        memcpy(mem, y + n - kG722PlcOrder, kG722PlcOrder * sizeof(i16));
}

void G722PlcAnalyze(G722PlcState* p, bool newLpc)
{
    if (newLpc)
        Lpc(p);
    i16 e[kG722PlcFrame];
    Residual(p, e);
    Decimate(p, e);
    if (newLpc) {
        p->coarsePitch = CoarsePitch(p);
        FinePitch(p);
        memmove(p->pitchHistory + 1, p->pitchHistory, 4 * sizeof(i16));
        p->pitchHistory[0] = p->pitch;
    }
    memcpy(p->synthMem, p->history + kCur + kG722PlcFrame - kG722PlcOrder, sizeof(p->synthMem));
    memmove(p->history, p->history + kG722PlcFrame, kG722PlcHistory * sizeof(i16));
}

void G722PlcVoicing(G722PlcState* p)
{
    int n = p->coarsePitch < kG722PlcFrame ? p->coarsePitch : kG722PlcFrame;
    const i16* x = p->history + kCur - n;
    i64 e = Dot(x, x, n);
    // Loudness: half the log energy less a fixed offset of 12.
    Word16 loud = sub(shr(Log2Q9(e), 1), 6144);
    i64 c1 = Dot(x + 1, x, n - 1);
    Word16 r1 = 0;
    if (e > 0) {
        i64 r = c1 * 32768 / e;
        r1 = Word16(r > 32767 ? 32767 : (r < -32768 ? -32768 : r));
    }
    p->voicing = add(add(loud, p->pitchGainLog), mult(r1, 6144));
}

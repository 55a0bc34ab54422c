// The first good block after a loss: re-phasing against the continuation, decoding with the
// recovery adjustments, then time-warping and cross-fading into the continuation.
#include <cstring>

#include "media/codecs/basic_op_g191.h"
#include "media/codecs/g722_plc_hooks.h"
#include "media/codecs/g722_plc_internal.h"
#include "media/codecs/g722_qmf.h"

using namespace basic_op::g191;

namespace {

constexpr int kCodes = kG722PlcFrame / 2;
constexpr int kSavePair = 66;
constexpr int kMaxLag = 26;
constexpr int kSubLag = kMaxLag / 2;
constexpr int kSearchLen = 64;        // low-band samples compared by the lag search
constexpr int kContLen = kG722PlcExtLen + kG722PlcFrame;
constexpr int kContPairs = kCodes + kCodes + kSubLag + 1;
constexpr int kWarpLen = 144;
constexpr int kFade = 40;
constexpr Word16 kAccept = 16384;     // squared normalised correlation a lag must reach

i64 Dot(const i16* x, const i16* y, int n, int step = 1)
{
    i64 s = 0;
    for (int i = 0; i < n; i += step)
        s += i32(x[i]) * y[i];
    return s;
}

// Squared normalised correlation in Q15, 0 unless positive.
Word16 NormCorr2(i64 c, i64 e0, i64 e1)
{
    if (c <= 0 || e0 <= 0 || e1 <= 0)
        return 0;
    __int128 r = __int128(c) * c * 32768 / (__int128(e0) * e1);
    return r > 32767 ? 32767 : Word16(r);
}

// Best offset l in [lo, hi] (step) of est against ref[l]; corr receives its score.
int BestOffset(const i16* est, const i16* ref, int lo, int hi, int step, int sampleStep, Word16* corr)
{
    i64 e0 = Dot(est, est, kSearchLen, sampleStep);
    int best = 0;
    *corr = -1;
    for (int l = lo; l <= hi; l += step) {
        const i16* r = ref + l;
        Word16 c = NormCorr2(Dot(est, r, kSearchLen, sampleStep), e0, Dot(r, r, kSearchLen, sampleStep));
        if (c > *corr) {
            *corr = c;
            best = l;
        }
    }
    return best;
}

// Sample t (0-based) of a linear cross-fade over len samples (40, or 8): weights (t + 1) / (len + 1)
// on `to` and the mirror weight on `from`, the two products summed before rounding.
inline Word16 CrossFade(Word16 from, Word16 to, int t, int len)
{
    const i16* up = len == kFade ? kG722PlcCrossFade40 : kG722PlcCrossFade8;
    return round(L_mac(L_mult(from, up[len - 1 - t]), to, up[t]));
}

void TrackLevels(G722PlcState* p, const G722State* dec, i16 rl)
{
    const i16(*w)[2] = kG722PlcTrackWeights;
    int i = dec->nbh < p->nbhTrack ? 0 : 1;
    p->nbhTrack = add(mult(p->nbhTrack, w[i][0]), mult(dec->nbh, w[i][1]));
    i = dec->nbl < p->nblTrack ? 2 : 3;
    p->nblTrack = add(mult(p->nblTrack, w[i][0]), mult(dec->nbl, w[i][1]));
    Word16 x = abs_s(rl);
    i = x > shl(p->lowLevel, 3) ? 6 : (x >= p->lowLevel ? 5 : 4);
    p->lowLevel = add(mult(p->lowLevel, w[i][0]), mult(x, w[i][1]));
}

// Time-warps the first 144 samples by lag (samples dropped or repeated evenly, by linear
// interpolation), then fades in from the continuation over 40 samples.
void Warp(const G722PlcState* p, const i16* cont, i16* frame, int lag)
{
    i16 warped[kWarpLen];
    auto source = [&](int i) -> i16 { return i >= 0 ? frame[i] : cont[kG722PlcFrame + i - lag]; };
    for (int t = 0; t < kWarpLen; t++) {
        // Source position t + lag (144 - t) / 144 in Q15.
        i32 pos = t * 32768 + (lag * (kWarpLen - t) * 32768) / kWarpLen;
        int i = pos >> 15;
        Word16 f = Word16(pos & 0x7FFF);
        Word16 a = source(i), b = source(i + 1);
        warped[t] = add(a, mult(sub(b, a), f));
    }
    for (int t = 0; t < kWarpLen; t++)
        frame[t] = t < kFade ? CrossFade(cont[kG722PlcFrame + t], warped[t], t, kFade) : warped[t];
}

}  // namespace

void G722PlcContinuation(const G722PlcState* p, i16* cont, int len)
{
    memcpy(cont, p->extrapolation, sizeof(p->extrapolation));
    // One pitch back may reach before the extrapolation, into the last concealed block.
    const i16* last = p->history + kG722PlcHistory - kG722PlcFrame;
    for (int k = kG722PlcExtLen; k < len; k++) {
        int src = k - p->pitch;
        cont[k] = saturate(L_shr(L_mult(src >= 0 ? cont[src] : last[src], p->periodGain), 15));
    }
}

i16 G722LowBandDecodeRecovery(i16 ilr, G722State* s, i16 pole1Limit)
{
    Word16 yl = G722Limit(add(s->sl, G722InvQuantLowMode(ilr, s->detl, 1)));
    Word16 d = G722InvQuantLow(ilr, s->detl);
    s->nbl = G722LogScaleLow(ilr, s->nbl);
    s->detl = G722ScaleLow(s->nbl);
    G722PlcAdaptDoubled(G722LowPredictor(s), d, add(d, s->szl), add(s->sl, d), pole1Limit);
    return yl;
}

i16 G722HighBandDecodeRecovery(i16 ih, G722State* s, G722PlcState* plc, G722ScaleHook scaleHook,
                               G722HighPassHook highPassHook, i16 a, i16 b, i16 n)
{
    Word16 d = G722InvQuantHigh(ih, s->deth);
    s->nbh = scaleHook(G722LogScaleHigh(ih, s->nbh), plc, a, b, n);
    s->deth = G722ScaleHigh(s->nbh);
    Word16 partial = highPassHook(add(d, s->szh), plc, 1);
    Word16 recon = highPassHook(add(s->sh, d), plc, 0);
    G722PlcAdaptDoubled(G722HighPredictor(s), d, partial, recon, kG722Pole1Limit);
    return G722Limit(recon);
}

void G722PlcDequantLow(const i16* octets, G722State* lowBand, i16* estimate)
{
    for (int m = 0; m < kCodes; m++)
        estimate[m] = G722LowBandDecodeRecovery(octets[m] & 0x3F, lowBand, kG722Pole1Limit);
}

bool G722PlcVoicedTest(const G722PlcState* p, const i16* est)
{
    if (p->voicing < 5121 || p->periodGain <= 0)
        return false;
    return Dot(est + 1, est, kCodes - 1) * 8 >= Dot(est, est, kCodes);
}

i16 G722PlcRephase(G722PlcState* p, const i16* est)
{
    i16 cont[kContLen], low[kContPairs], high, delay[24] = {};
    G722PlcContinuation(p, cont, kContLen);
    for (int i = 0; i < 22; i++)
        delay[i] = cont[21 - i];
    for (int j = 0; j < kContPairs; j++)
        G722Qmf(cont[22 + 2 * j], cont[23 + 2 * j], &low[j], &high, delay);
    // Low-band offset l: est[m] against low[80 + m + l]; first every other sample and offset.
    const i16* ref = low + kCodes;
    Word16 corr;
    int coarse = BestOffset(est, ref, -kSubLag + 1, kSubLag - 1, 2, 2, &corr);
    int lo = coarse - 1 < -kSubLag ? -kSubLag : coarse - 1, hi = coarse + 1 > kSubLag ? kSubLag : coarse + 1;
    int l = BestOffset(est, ref, lo, hi, 1, 1, &corr);
    if (corr < kAccept)
        return 0;
    int lag = -2 * l;
    return i16(lag < -kMaxLag || lag > kMaxLag ? 0 : lag);
}

void G722PlcResync(G722PlcState* p, G722State* dec, const i16* octets)
{
    i16 est[kCodes];
    G722State copy = *dec;
    G722PlcDequantLow(octets, &copy, est);
    i16 lag = G722PlcVoicedTest(p, est) ? G722PlcRephase(p, est) : 0;
    p->resyncLag = lag;
    if (lag < 0) {
        G722PlcRunUpdates(p, dec, kCodes, kCodes - lag / 2);
    } else if (lag > 0) {
        i16 tx[24];
        memcpy(tx, dec->qmfTxDelay, sizeof(tx));
        *dec = p->savedDecoder;
        memcpy(dec->qmfTxDelay, tx, sizeof(tx));
        if (p->bandFrozen[0])
            G722ResetLowBand(dec);
        if (p->bandFrozen[1])
            G722ResetHighBand(dec);
        G722PlcRunUpdates(p, dec, kSavePair, kSavePair + (28 - lag) / 2);
    }
    // The receive filter continues from the continuation's sub-band samples.
    int pos = kCodes - lag / 2;
    for (int i = 0; i < 11; i++) {
        i16 l = p->reencLow[pos - 1 - i], h = p->reencHigh[pos - 1 - i];
        dec->qmfRxDelay[2 * i] = sub(l, h);
        dec->qmfRxDelay[2 * i + 1] = add(l, h);
    }
    dec->nbh = p->nbhTrack;
    dec->deth = G722ScaleHigh(dec->nbh);
    i32 level = 0;
    for (int m = 0; m < kCodes; m++)
        level += abs_s(est[m]);
    level /= kCodes;
    Word16 ratio = p->lowLevel <= 0 || level >= p->lowLevel ? 32767 : div_s(Word16(level), p->lowLevel);
    if (ratio < 6554) {
        dec->nbl = p->nblTrack;
    } else if (ratio < 9831) {
        Word16 w = div_s(sub(ratio, 6554), 9831 - 6554);
        dec->nbl = add(p->nblTrack, mult(sub(dec->nbl, p->nblTrack), w));
    }
    dec->detl = G722ScaleLow(dec->nbl);
    p->hbMode = p->nbhTrack < 819 ? 2 : (p->nbhTrack <= 1310 ? 1 : 0);
}

void G722PlcDecodeFrame(G722PlcState* p, G722State* dec, const i16* octets, i16* out)
{
    bool recovery = p->goodCount == 0 && p->lostCount > 0;
    Word16 e = p->lowLevel > 3072 ? 3072 : p->lowLevel;
    if (p->goodCount == 3)
        e = shr(add(e, 1024), 1);
    else if (p->goodCount > 3)
        e = 1024;
    Word16 limit = sub(16384, e);
    G722ScaleHook scale = G722PlcNeutralScale;
    i16 a = 0, b = 0;
    if (p->hbMode == 2 && p->goodCount <= 7) {
        scale = G722PlcHighScaleHook;
        a = 51;
        b = 3936;
    } else if (p->hbMode == 1 && p->goodCount <= 3) {
        scale = G722PlcHighScaleHook;
        a = 102;
        b = 2654;
    }
    G722HighPassHook pass = p->goodCount <= 3 ? G722PlcHighPass : G722PlcHighPassTrack;
    i16 low[kCodes], high[kCodes];
    for (int i = 0; i < kCodes; i++) {
        i16 il = octets[i] & 0x3F, ih = G722Lshr(octets[i], 6) & 3;
        i16 rl, rh;
        if (recovery) {
            rl = G722LowBandDecodeRecovery(il, dec, limit);
            rh = G722HighBandDecodeRecovery(ih, dec, p, scale, pass, a, b, p->goodCount);
        } else {
            rl = G722LowBandDecode(il, 1, false, dec, limit);
            rh = G722HighBandDecode(ih, false, dec, p, scale, pass, a, b, p->goodCount);
        }
        low[i] = rl;
        high[i] = rh;
        TrackLevels(p, dec, rl);
    }
    G722QmfRxBlock(low, high, kCodes, out, dec);
}

void G722PlcPostFrame(G722PlcState* p, i16* frame)
{
    if (p->lostCount == 0) {
        p->goodCount = p->goodCount < 9 ? i16(p->goodCount + 1) : i16(9);
        return;
    }
    p->burstLength = p->lostCount;
    p->goodCount = 1;
    p->lostCount = 0;

    i16 cont[kContLen];
    G722PlcContinuation(p, cont, kContLen);
    int lag = p->resyncLag;
    if (lag != 0) {
        // Refine: 40 decoded samples against 48 of continuation around the lag.
        const int from = 8;
        i64 e0 = Dot(frame + from, frame + from, kFade);
        Word16 bestCorr = -1;
        int best = lag;
        for (int l = lag - 4; l <= lag + 4; l++) {
            const i16* r = cont + kG722PlcFrame + from - l;
            Word16 c = NormCorr2(Dot(frame + from, r, kFade), e0, Dot(r, r, kFade));
            if (c > bestCorr) {
                bestCorr = c;
                best = l;
            }
        }
        lag = best > kMaxLag || best < -kMaxLag ? 0 : best;
        p->resyncLag = i16(lag);
    }
    if (lag != 0) {
        Warp(p, cont, frame, lag);
        return;
    }
    int len = p->noiseOnly ? 8 : kFade;
    for (int t = 0; t < len; t++)
        frame[t] = CrossFade(cont[kG722PlcFrame + t], frame[t], t, len);
}

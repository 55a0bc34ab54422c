// One lost block: periodic and noise continuation of the past output, faded as the burst goes
// on, then re-encoded into the sub-band decoder states.
#include <cstring>
#include <initializer_list>

#include "media/codecs/basic_op_g191.h"
#include "media/codecs/g722_plc_internal.h"
#include "media/codecs/g722_qmf.h"

using namespace basic_op::g191;

namespace {

constexpr int kCur = kG722PlcHistory;
constexpr int kRing = 20;
constexpr Word16 kPeriodic = 5120;   // voicing above: periodic part
constexpr Word16 kNoiseFree = 7169;  // voicing from here on: no noise
constexpr int kSavePair = 66;
constexpr int kStatePairs = 80;      // sub-band samples of one block
constexpr int kFreezeTally = 40;

// x * gain with gain in Q14.
inline Word16 MultQ14(Word16 x, Word16 gain) { return saturate(L_shr(L_mult(x, gain), 15)); }

// Pitch drift from the pitch history, newest first: the first change that is not zero and is
// small against the newer pitch, per block, in 1/64 samples.
i16 Drift(const i16* h)
{
    for (int i = 0; i < 4; i++) {
        Word16 d = sub(h[i], h[i + 1]);
        if (d != 0 && abs_s(d) * 20 < h[i]) {
            Word16 drift = Word16((d * 64) / (i + 1));
            return drift < -64 ? -64 : (drift > 128 ? 128 : drift);
        }
    }
    return 0;
}

// Residual one pitch back, times the gain, through the synthesis filter from its memory.
void Ringing(const G722PlcState* p, i16* ring)
{
    i16 exc[kRing], mem[kG722PlcOrder];
    const i16* res = p->residual + kG722PlcMaxPitch + 1 - p->pitch;
    for (int k = 0; k < kRing; k++)
        exc[k] = MultQ14(res[k % p->pitch], p->periodGain);
    memcpy(mem, p->synthMem, sizeof(mem));
    G722PlcSynthesis(p->lpc, exc, ring, kRing, mem);
}

void Periodic(const G722PlcState* p, const i16* ring, bool first, i16* ext)
{
    const i16* past = p->history + kCur - p->pitch;
    for (int k = 0; k < kG722PlcExtLen; k++)
        ext[k] = k < p->pitch ? MultQ14(past[k], p->periodGain) : ext[k - p->pitch];
    if (first)
        for (int k = 0; k < kRing; k++) {
            Word16 w = Word16(1638 * (k + 1));
            ext[k] = add(mult(ext[k], w), mult(ring[k], sub(32767, w)));
        }
}

void Noise(const G722PlcState* p, i16 n, i16* noise)
{
    i16 exc[kG722PlcExtLen], mem[kG722PlcOrder];
    int step = n % 127, idx = 0;
    for (int k = 0; k < kG722PlcExtLen; k++) {
        // The level is twice the mean magnitude; Gaussian noise of unit deviation has a mean
        // magnitude of 0.8, so half the level keeps the noise a little below the residual.
        exc[k] = saturate(L_shr(L_mult(kG722PlcNoise[idx], p->residualLevel), 15));
        idx = (idx + step) % 127;
    }
    memcpy(mem, p->synthMem, sizeof(mem));
    G722PlcSynthesis(p->lpc, exc, noise, kG722PlcExtLen, mem);
}

void Fade(i16 n, i16* ext)
{
    if (n <= 2)
        return;
    Word16 slope = kG722PlcFadeSlope[n - 3];
    Word32 g = 32767;
    for (int k = 0; k < kG722PlcExtLen; k++) {
        ext[k] = mult(ext[k], Word16(g));
        g = g > slope ? g - slope : 0;
    }
    if (n == 6)
        memset(ext + kG722PlcFrame, 0, kG722PlcExtra * sizeof(i16));
}

void Reencode(G722PlcState* p, G722State* dec)
{
    const i16* ext = p->extrapolation;
    // The delay line starts from the 22 samples before the first re-encoded pair, newest first.
    for (int i = 0; i < 22; i++)
        dec->qmfTxDelay[i] = ext[21 - i];
    for (int j = 0; j < kG722PlcReencodePairs; j++)
        G722Qmf(ext[22 + 2 * j], ext[23 + 2 * j], &p->reencLow[j], &p->reencHigh[j], dec->qmfTxDelay);
    G722PlcRunUpdates(p, dec, 0, kSavePair);
    p->savedDecoder = *dec;
    G722PlcRunUpdates(p, dec, kSavePair, kStatePairs);

    i16 n = p->lostCount;
    if (n >= 6) {
        for (int b = 0; b < 2; b++)
            p->bandFrozen[b] = true;
        G722ResetLowBand(dec);
        G722ResetHighBand(dec);
        p->lowLevel = 1024;
        p->nblTrack = p->nbhTrack = 0;
    } else if (n >= 3) {
        for (int b = 0; b < 2; b++)
            if (!p->bandFrozen[b] && abs_s(p->signTally[b]) / n > kFreezeTally) {
                p->bandFrozen[b] = true;
                b == 0 ? G722ResetLowBand(dec) : G722ResetHighBand(dec);
            }
    }
}

}  // namespace

void G722PlcAdaptDoubled(const G722Predictor& p, i16 d, i16 partial, i16 recon, i16 pole1Limit)
{
    p.d[0] = shl(d, 1);
    p.p[0] = shl(partial, 1);
    p.r[0] = shl(recon, 1);
    *p.sz = shr(G722UpdateFilterZeros(p.d, p.b), 1);
    G722UpdatePole2(p.a, p.p);
    G722UpdatePole1(p.a, p.p, pole1Limit);
    *p.sp = shr(G722FilterPoles(p.r, p.a), 1);
    *p.s = add(*p.sp, *p.sz);
}

void G722PlcScaleMemories(G722State* dec, bool up)
{
    for (const G722Predictor& p : {G722LowPredictor(dec), G722HighPredictor(dec)}) {
        for (int i = 1; i <= 6; i++)
            p.d[i] = up ? shl(p.d[i], 1) : shr(p.d[i], 1);
        for (int i = 1; i <= 2; i++)
            p.r[i] = up ? shl(p.r[i], 1) : shr(p.r[i], 1);
    }
}

void G722PlcUpdateLowBand(i16 xl, G722State* s)
{
    Word16 il = G722QuantizeLow(sub(xl, s->sl), s->detl);
    Word16 d = G722InvQuantLow(il, s->detl);
    s->nbl = G722LogScaleLow(il, s->nbl);
    s->detl = G722ScaleLow(s->nbl);
    G722PlcAdaptDoubled(G722LowPredictor(s), d, add(d, s->szl), add(s->sl, d), kG722Pole1Limit);
}

void G722PlcUpdateHighBand(i16 xh, G722State* s)
{
    Word16 ih = G722QuantizeHigh(sub(xh, s->sh), s->deth);
    Word16 d = G722InvQuantHigh(ih, s->deth);
    s->nbh = G722LogScaleHigh(ih, s->nbh);
    s->deth = G722ScaleHigh(s->nbh);
    G722PlcAdaptDoubled(G722HighPredictor(s), d, add(d, s->szh), add(s->sh, d), kG722Pole1Limit);
}

void G722PlcRunUpdates(G722PlcState* p, G722State* dec, int from, int to)
{
    for (int j = from; j < to; j++) {
        if (!p->bandFrozen[0]) {
            G722PlcUpdateLowBand(p->reencLow[j], dec);
            p->signTally[0] = add(p->signTally[0], dec->rlt[1] < 0 ? -1 : 1);
        }
        if (!p->bandFrozen[1]) {
            G722PlcUpdateHighBand(p->reencHigh[j], dec);
            p->signTally[1] = add(p->signTally[1], dec->rh[1] < 0 ? -1 : 1);
        }
    }
}

void G722PlcConceal(G722PlcState* p, G722State* dec, i16* out)
{
    p->lostCount = add(p->lostCount, 1);
    p->goodCount = 0;
    i16 n = p->lostCount;
    i16 ring[kRing] = {};
    if (n == 1) {
        G722PlcScaleMemories(dec, true);
        G722PlcVoicing(p);
        p->pitchDrift = Drift(p->pitchHistory);
        p->pitchFrac = shl(p->pitch, 6);
        p->signTally[0] = p->signTally[1] = 0;
        p->bandFrozen[0] = p->bandFrozen[1] = false;
        Ringing(p, ring);
    } else {
        p->pitchFrac = add(p->pitchFrac, p->pitchDrift);
        Word16 pitch = shr(add(p->pitchFrac, 32), 6);
        p->pitch = pitch < kG722PlcMinPitch ? kG722PlcMinPitch : (pitch > kG722PlcMaxPitch ? kG722PlcMaxPitch : pitch);
    }

    i16* ext = p->extrapolation;
    p->noiseOnly = p->voicing <= kPeriodic;
    if (n >= 7) {
        memset(ext, 0, sizeof(p->extrapolation));
    } else {
        if (!p->noiseOnly)
            Periodic(p, ring, n == 1, ext);
        if (p->voicing < kNoiseFree) {
            i16 noise[kG722PlcExtLen];
            Noise(p, n, noise);
            if (p->noiseOnly) {
                memcpy(ext, noise, sizeof(noise));
            } else {
                Word16 w = Word16((kNoiseFree - 1 - p->voicing) * 16);
                for (int k = 0; k < kG722PlcExtLen; k++)
                    ext[k] = add(mult(ext[k], sub(32767, w)), mult(noise[k], w));
            }
        }
        Fade(n, ext);
    }

    memcpy(out, ext, kG722PlcFrame * sizeof(i16));
    memcpy(p->history + kCur, ext, kG722PlcFrame * sizeof(i16));
    G722PlcAnalyze(p, false);
    Reencode(p, dec);
}

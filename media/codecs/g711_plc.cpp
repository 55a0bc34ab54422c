#include "media/codecs/g711_plc.h"

#include <cstring>

#include "media/codecs/basic_op_loops.h"

namespace {

using g711plc::At;
using g711plc::Sat;

constexpr u32 kFrame = 80;
constexpr u32 kMaxPitch = 120;
constexpr i32 kOne = 32767;  // Q15

// Entry n: 32767 / n, the weight step of an n-sample linear fade; entry 0 is 0.
struct StepTable {
    i16 v[81];
    constexpr StepTable() : v()
    {
        for (int n = 1; n <= 80; n++)
            v[n] = i16(kOne / n);
    }
};
constexpr StepTable kStep;

// (a * wa + b * wb) >> 15 with the weights summing to at most 32767, so the sum fits 32 bits.
inline i16 Mix(i32 a, i32 wa, i32 b, i32 wb) { return Sat((a * wa + b * wb) >> 15); }

inline u32 Back(u32 pos, u32 n) { return (pos - n) & kG711PlcRingMask; }

inline i16* Segment(G711PlcStream& s) { return s.pitchBuffer + s.segment; }

inline i16* LastQuarter(G711PlcStream& s) { return s.pitchBuffer + kG711PlcHistory; }

// The streams that are kept: stream 1 alone while stream 2 is its twin.
inline u32 Streams(const G711PlcState* st) { return st->twin ? 1 : 2; }

// Stream 2 stops following stream 1: it takes stream 1's state, which has been its own.
void Separate(G711PlcState* st)
{
    st->stream[1] = st->stream[0];
    st->twin = 0;
}

// Blends the end of the pitch buffer (its last quarter period before the loss) into the
// quarter period before the start of the repeated segment, so the repeat joins smoothly.
void BlendTail(G711PlcState* st, G711PlcStream& s)
{
    i32 step = kStep.v[st->poverlap];
    i16* end = s.pitchBuffer + kG711PlcHistory - st->poverlap;
    const i16* before = s.pitchBuffer + kG711PlcHistory - st->pitchblen - st->poverlap;
    const i16* lastq = LastQuarter(s);
    for (u32 k = 0; k < st->poverlap; k++) {
        i32 w = i32(k + 1) * step;
        end[k] = Mix(lastq[k], kOne - w, before[k], w);
    }
}

// Pitch period of stream 1's pitch buffer: a coarse search at half rate over lags 40 to 120,
// refined at full rate around the best lag. Returns the offset j (pitch = 120 - j).
u32 FindPitchOffset(const i16* buf)
{
    i16 d[140];
    for (int k = 0; k < 140; k++)
        d[k] = i16(buf[110 + 2 * k] >> 3);
    int best = 0;
    i32 bestCorr = basic_op::PlcDotProduct(d, d + 60, 80);
    for (int c = 1; c <= 40; c++) {
        i32 corr = basic_op::PlcDotProduct(d + c, d + 60, 80);
        if (corr > bestCorr) {
            bestCorr = corr;
            best = c;
        }
    }
    int from = 2 * best < 3 ? 0 : 2 * best - 1;
    int to = 2 * best >= 78 ? 80 : 2 * best + 1;
    int bestJ = from;
    i32 bestFine = 0;
    for (int j = from; j <= to; j++) {
        basic_op::Word32 low;
        basic_op::Word16 high;
        basic_op::PlcCorrelation40(buf + 110 + j, buf + 230, 160, &low, &high);
        // Bits 8 .. 39 of the 40-bit sum as a signed 32-bit value.
        i32 corr = i32(u32(u32(low) >> 8) | u32(u32(u8(high)) << 24));
        if (j == from || corr > bestFine) {
            bestFine = corr;
            bestJ = j;
        }
    }
    return u32(bestJ);
}

void StartLoss(G711PlcState* st, bool fromCrossFade)
{
    const u32 streams = Streams(st);
    if (!fromCrossFade) {
        // The add-in samples of the last loss have all left; the places the first 30 lost
        // samples read hold stale ones.
        for (u32 i = 0; i < streams; i++)
            for (u32 k = 1; k <= kG711PlcDelay; k++)
                st->stream[i].ring[Back(st->pos, k)] = 0;
    }
    const u32 oldest = Back(st->pos, kG711PlcHistory);
    const u32 tail = oldest + kG711PlcHistory <= kG711PlcRing ? kG711PlcHistory : kG711PlcRing - oldest;
    for (u32 i = 0; i < streams; i++) {
        G711PlcStream& s = st->stream[i];
        // Time order: the oldest sample goes to place 0, the newest to place 389.
        memcpy(s.pitchBuffer, s.history + oldest, tail * sizeof(i16));
        memcpy(s.pitchBuffer + tail, s.history, (kG711PlcHistory - tail) * sizeof(i16));
    }
    st->pitch = kMaxPitch - FindPitchOffset(st->stream[0].pitchBuffer);
    st->poverlap = st->pitch >> 2;
    st->poffset = 0;
    st->pitchblen = st->pitch;
    for (u32 i = 0; i < streams; i++) {
        G711PlcStream& s = st->stream[i];
        memcpy(LastQuarter(s), s.pitchBuffer + kG711PlcHistory - st->poverlap, st->poverlap * sizeof(i16));
        s.segment = kG711PlcHistory - st->pitchblen;
        BlendTail(st, s);
        // The blended samples replace the newest ones, which have not been output yet.
        const i16* blended = s.pitchBuffer + kG711PlcHistory - st->poverlap;
        for (u32 k = 0; k < st->poverlap; k++)
            s.history[Back(st->pos, st->poverlap - k)] = blended[k];
    }
    st->gain = kOne;
    st->gainStep = 0;
}

// Second and third lost frame: the repeated segment grows by one period, and the samples of
// this frame produced so far are cross-faded towards the longer segment.
void ExtendSegment(G711PlcState* st)
{
    u32 p = st->poffset;
    p = p >= st->lostPos ? p - st->lostPos : p + st->pitchblen - st->lostPos;
    while (p > st->pitch)
        p -= st->pitch;
    st->pitchblen += st->pitch;
    i32 step = kStep.v[st->poverlap];
    u32 start = p;
    for (u32 i = 0; i < Streams(st); i++) {
        G711PlcStream& s = st->stream[i];
        s.segment = kG711PlcHistory - st->pitchblen;
        BlendTail(st, s);
        const i16* seg = Segment(s);
        p = start;
        for (u32 k = 0; k < st->poverlap; k++) {
            i32 t = i32(k + 1) * step;
            i16& h = s.history[Back(st->pos, st->poverlap - k)];
            h = Mix(h, kOne - t, seg[p], (st->gain * t) >> 15);
            if (++p == st->pitchblen)
                p = 0;
        }
    }
    st->poffset = p;
}

// memmove, not memcpy: the compiler inlines a memcpy of variable size as a string move whose
// start-up costs more than a packet's copy, and leaves memmove to the library's vector code.
inline void MoveSamples(i16* to, const i16* from, u32 n)
{
    if (n != 0)  // the second part of a ring copy is mostly empty
        memmove(to, from, n * sizeof(i16));
}

// Copies n samples into a history ring from place `at` on, wrapping at its end.
void CopyToRing(i16* ring, u32 at, const i16* from, u32 n)
{
    const u32 first = n < kG711PlcRing - at ? n : kG711PlcRing - at;
    MoveSamples(ring + at, from, first);
    MoveSamples(ring, from + first, n - first);
}

// Copies n samples out of a history ring from place `at` on, wrapping at its end.
void CopyFromRing(const i16* ring, u32 at, i16* to, u32 n)
{
    const u32 first = n < kG711PlcRing - at ? n : kG711PlcRing - at;
    MoveSamples(to, ring + at, first);
    MoveSamples(to + first, ring, n - first);
}

// Writes the synthetic signal of the lost samples up to the next step into the histories,
// ahead of the per-sample calls, which then only add the add-ins and output. Within a loss the
// gain stays in 0 .. 32767 and changes by a constant step, so it is linear over the samples and
// fits 16 bits; the segment is read in runs between its wraps, which the compiler vectorises.
void Synthesise(G711PlcState* st)
{
    const u32 count = st->lossStepAt - st->lostPos;
    i16 out[kFrame];
    for (u32 i = 0; i < Streams(st); i++) {
        G711PlcStream& s = st->stream[i];
        if (st->gain == 0 && st->gainStep == 0) {
            memset(out, 0, count * sizeof(i16));  // silence from the seventh lost frame on
        } else {
            const i16* seg = Segment(s);
            u32 p = st->poffset;
            for (u32 done = 0; done < count;) {
                const u32 run = count - done < st->pitchblen - p ? count - done : st->pitchblen - p;
                const i16* from = seg + p;
                i16* to = out + done;
                const i16 gain = i16(st->gain + i32(done) * st->gainStep);
                const i16 step = i16(st->gainStep);
                for (u32 k = 0; k < run; k++)
                    to[k] = i16((i32(i16(gain + i16(k) * step)) * from[k]) >> 15);
                done += run;
                p = 0;
            }
        }
        CopyToRing(s.history, At(st->pos), out, count);
    }
}

// One stream's share of a cross-fade sample: the history sample mixed from the synthetic and
// the received signal, the add-in for later, and the output.
inline i16 CrossFadeStream(G711PlcStream& s, u32 at, u32 delayed, i16 synthetic, i32 f, i32 e, i32 rest, i16 x, i16 add)
{
    s.history[at] = Mix(synthetic, f, x, e);
    const i16 out = Sat(i32(s.history[delayed]) + s.ring[delayed]);
    s.ring[at] = i16((add * rest) >> 15);
    return out;
}

// A received sample during the cross-fade after a loss and the flush that follows it.
void CrossFadeSample(G711PlcState* st, i16 x1, i16 x2, i16 add1, i16 add2, i16* out1, i16* out2)
{
    if (st->olen == 0) {
        // First received sample after a loss: the cross-fade's length grows with the loss.
        u32 len = st->eraseFrames * 32u + st->poverlap;
        st->olen = len < kFrame ? len : kFrame;
        st->savedGain = st->gain;
        st->gain = 0;
        st->gainStep = kStep.v[st->olen];
        st->lostPos = 0;
    }
    const u32 pos = st->pos;
    const u32 at = At(pos);
    const u32 delayed = Back(pos, kG711PlcDelay);
    const u32 n = st->lostPos + 1;
    const u32 olen = st->olen;
    const u32 poffset = st->poffset;
    // Received weight e rises linearly over olen samples; the synthetic signal takes f of the
    // rest, scaled by its level when the loss ended; the add-in gets what is left.
    const i32 e = n < olen ? st->gain + st->gainStep : kOne;
    const i32 f = ((kOne - e) * st->savedGain) >> 15;
    const i32 rest = kOne - f - e;
    G711PlcStream& s1 = st->stream[0];
    *out1 = CrossFadeStream(s1, at, delayed, Segment(s1)[poffset], f, e, rest, x1, add1);
    if (st->twin) {
        *out2 = *out1;
    } else {
        G711PlcStream& s2 = st->stream[1];
        *out2 = CrossFadeStream(s2, at, delayed, Segment(s2)[poffset], f, e, rest, x2, add2);
    }
    st->gain = e;
    st->poffset = poffset + 1 == st->pitchblen ? 0 : poffset + 1;
    st->lostPos = n;
    st->warmup = kG711PlcDelay;
    if (n >= olen + kG711PlcDelay) {
        // Normal operation again.
        st->olen = 0;
        st->eraseFrames = 0;
        st->lostPos = 0;
    }
    // A loss that starts during the cross-fade starts afresh.
    st->lossStepAt = st->lostPos;
    st->pos = pos + 1;
}

}  // namespace

void G711PlcInit(G711PlcState* state)
{
    memset(state, 0, sizeof *state);
    state->warmup = kG711PlcDelay;
    state->twin = ~0u;
}

void G711PlcSpecialSample(G711PlcState* st, i16 x1, i16 x2, i16 add1, i16 add2, i16* out1, i16* out2, bool* synthetic)
{
    if (st->twin && (x1 != x2 || (st->lostPos != 0 && add1 != add2)))
        Separate(st);
    if (st->lostPos != 0) {
        *synthetic = true;
        CrossFadeSample(st, x1, x2, add1, add2, out1, out2);
        return;
    }
    // Normal operation with separate streams, or the warm-up after the start or a loss, while
    // the delay still holds samples from before.
    const u32 pos = st->pos;
    const u32 delayed = Back(pos, kG711PlcDelay);
    const u32 stream2 = Streams(st) - 1;
    *out1 = st->stream[0].history[delayed];
    *out2 = st->stream[stream2].history[delayed];
    st->stream[0].history[At(pos)] = x1;
    st->stream[stream2].history[At(pos)] = x2;
    *synthetic = st->warmup > 0;
    st->warmup -= st->warmup > 0;
    st->pos = pos + 1;
}

void G711PlcLossStep(G711PlcState* st, i16 add1, i16 add2)
{
    if (st->twin && add1 != add2)
        Separate(st);
    if (st->lostPos != st->lossStepAt)
        return;
    if (st->lostPos == 0 || st->olen != 0) {
        // A loss starts (possibly during the cross-fade of the previous one).
        const bool fromCrossFade = st->olen != 0;
        st->olen = 0;
        st->eraseFrames = 0;
        st->lostPos = 0;
        StartLoss(st, fromCrossFade);
        st->lossStepAt = kFrame;
    } else if (st->lostPos == kFrame) {
        st->lostPos = 0;
        if (st->eraseFrames > 4) {
            st->gain = 0;  // silence from the seventh lost frame on
            st->gainStep = 0;
        } else {
            st->eraseFrames++;
            st->gainStep = -81;  // about -0.2 per frame
        }
        // In the second and third frame the segment grows a quarter period in.
        st->lossStepAt = st->eraseFrames == 1 || st->eraseFrames == 2 ? st->poverlap : kFrame;
    } else {
        ExtendSegment(st);
        st->lossStepAt = kFrame;
    }
    Synthesise(st);
}

void G711PlcGoodRun(G711PlcState* st, const i16* x, i16* y, u32 n)
{
    // At most this many samples can be written before the first of them is read back, so the
    // outputs still waiting in the ring are not overwritten.
    constexpr u32 kBlock = kG711PlcRing - kG711PlcDelay;
    i16* h = st->stream[0].history;
    const u32 at = At(st->pos);
    // The common case, a packet in normal operation whose places in the ring do not wrap.
    if ((st->lostPos | u32(st->warmup) | ~st->twin) == 0 && n >= kG711PlcDelay && at >= kG711PlcDelay &&
        at + n <= kG711PlcRing) {
        MoveSamples(h + at, x, n);
        MoveSamples(y + kG711PlcDelay, x, n - kG711PlcDelay);
        memcpy(y, h + at - kG711PlcDelay, kG711PlcDelay * sizeof(i16));
        st->pos += n;
        return;
    }
    while (n > 0) {
        if ((st->lostPos | u32(st->warmup) | ~st->twin) != 0) {
            *y++ = G711PlcGoodSample(st, *x, *x, 0, 0, nullptr, nullptr);
            x++;
            n--;
            continue;
        }
        const u32 block = n < kBlock ? n : kBlock;
        // The first 30 outputs are older samples of the ring, the others this block's inputs.
        // They are taken from the inputs, not read back from the ring: loads of stores just made
        // at another alignment stall. The inputs go into the ring first, as y may be x.
        CopyToRing(h, At(st->pos), x, block);
        const u32 old = block < kG711PlcDelay ? block : kG711PlcDelay;
        MoveSamples(y + old, x, block - old);
        const u32 delayed = g711plc::Delayed(st->pos);
        if (old == kG711PlcDelay && delayed + kG711PlcDelay <= kG711PlcRing)
            memcpy(y, h + delayed, kG711PlcDelay * sizeof(i16));  // fixed size: no library call
        else
            CopyFromRing(h, delayed, y, old);
        st->pos += block;
        x += block;
        y += block;
        n -= block;
    }
}

#include "media/codecs/g711_plc.h"

#include <cstring>

#include "media/codecs/basic_op_loops.h"

namespace {

constexpr u16 kFrame = 80;
constexpr u16 kMaxPitch = 120;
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

inline i16 Sat(i32 x) { return x > 32767 ? 32767 : (x < -32768 ? -32768 : i16(x)); }

// (a * wa + b * wb) >> 15 with the weights summing to at most 32767, so the sum fits 32 bits.
inline i16 Mix(i32 a, i32 wa, i32 b, i32 wb) { return Sat((a * wa + b * wb) >> 15); }

inline u16 Back(u16 pos, u16 n) { return pos >= n ? u16(pos - n) : u16(pos + kG711PlcHistory - n); }

inline i16* Segment(G711PlcStream& s) { return s.pitchBuffer + s.segment; }

inline i16* LastQuarter(G711PlcStream& s) { return s.pitchBuffer + kG711PlcHistory; }

// Blends the end of the pitch buffer (its last quarter period before the loss) into the
// quarter period before the start of the repeated segment, so the repeat joins smoothly.
void BlendTail(G711PlcState* st, G711PlcStream& s)
{
    i32 step = kStep.v[st->poverlap];
    i16* end = s.pitchBuffer + kG711PlcHistory - st->poverlap;
    const i16* before = s.pitchBuffer + kG711PlcHistory - st->pitchblen - st->poverlap;
    const i16* lastq = LastQuarter(s);
    for (u16 k = 0; k < st->poverlap; k++) {
        i32 w = (k + 1) * step;
        end[k] = Mix(lastq[k], kOne - w, before[k], w);
    }
}

// Pitch period of stream 1's pitch buffer: a coarse search at half rate over lags 40 to 120,
// refined at full rate around the best lag. Returns the offset j (pitch = 120 - j).
u16 FindPitchOffset(const i16* buf)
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
    return u16(bestJ);
}

void StartLoss(G711PlcState* st)
{
    for (G711PlcStream& s : st->stream) {
        // Time order: the oldest sample is at pos, the newest lands at place 389.
        u16 tail = u16(kG711PlcHistory - st->pos);
        memcpy(s.pitchBuffer, s.history + st->pos, tail * sizeof(i16));
        memcpy(s.pitchBuffer + tail, s.history, st->pos * sizeof(i16));
    }
    st->pitch = u16(kMaxPitch - FindPitchOffset(st->stream[0].pitchBuffer));
    st->poverlap = u16(st->pitch >> 2);
    st->poffset = 0;
    st->pitchblen = st->pitch;
    for (G711PlcStream& s : st->stream) {
        memcpy(LastQuarter(s), s.pitchBuffer + kG711PlcHistory - st->poverlap, st->poverlap * sizeof(i16));
        s.segment = u16(kG711PlcHistory - st->pitchblen);
        BlendTail(st, s);
        // The blended samples replace the newest ones, which have not been output yet.
        const i16* blended = s.pitchBuffer + kG711PlcHistory - st->poverlap;
        for (u16 k = 0; k < st->poverlap; k++)
            s.history[Back(st->pos, u16(st->poverlap - k))] = blended[k];
    }
    st->gain = i16(kOne);
    st->gainStep = 0;
}

// Second and third lost frame: the repeated segment grows by one period, and the samples of
// this frame produced so far are cross-faded towards the longer segment.
void ExtendSegment(G711PlcState* st)
{
    u16 p = st->poffset;
    p = p >= st->lostPos ? u16(p - st->lostPos) : u16(p + st->pitchblen - st->lostPos);
    while (p > st->pitch)
        p = u16(p - st->pitch);
    st->pitchblen = u16(st->pitchblen + st->pitch);
    i32 step = kStep.v[st->poverlap];
    u16 start = p;
    for (G711PlcStream& s : st->stream) {
        s.segment = u16(kG711PlcHistory - st->pitchblen);
        BlendTail(st, s);
        const i16* seg = Segment(s);
        p = start;
        for (u16 k = 0; k < st->poverlap; k++) {
            i32 t = (k + 1) * step;
            i16& h = s.history[Back(st->pos, u16(st->poverlap - k))];
            h = Mix(h, kOne - t, seg[p], (st->gain * t) >> 15);
            if (++p == st->pitchblen)
                p = 0;
        }
    }
    st->poffset = p;
}

}  // namespace

void G711PlcInit(G711PlcState* state)
{
    memset(state, 0, sizeof *state);
    state->warmup = kG711PlcDelay;
}

// The cross-fade keeps the state's fields in locals while it touches the sample buffers: every
// i16 store could otherwise alias a field and force it to be reloaded.

// A received sample during the cross-fade after a loss and the flush that follows it.
void G711PlcCrossFadeSample(G711PlcState* st, i16 x1, i16 x2, i16 add1, i16 add2, i16* out1, i16* out2)
{
    if (st->olen == 0) {
        // First received sample after a loss: the cross-fade's length grows with the loss.
        u32 len = st->eraseFrames * 32u + st->poverlap;
        st->olen = u16(len < kFrame ? len : kFrame);
        st->savedGain = st->gain;
        st->gain = 0;
        st->gainStep = kStep.v[st->olen];
        st->lostPos = 0;
    }
    G711PlcStream& s1 = st->stream[0];
    G711PlcStream& s2 = st->stream[1];
    const u16 pos = st->pos;
    const u16 delayed = Back(pos, kG711PlcDelay);
    const u16 n = u16(st->lostPos + 1);
    const u16 olen = st->olen;
    const u16 ringPos = st->ringPos;
    u16 poffset = st->poffset;
    // Received weight e rises linearly over olen samples; the synthetic signal takes f of the
    // rest, scaled by its level when the loss ended; the add-in gets what is left.
    i32 e = n < olen ? st->gain + st->gainStep : kOne;
    i32 f = ((kOne - e) * st->savedGain) >> 15;
    i32 rest = kOne - f - e;
    s1.history[pos] = Mix(Segment(s1)[poffset], f, x1, e);
    s2.history[pos] = Mix(Segment(s2)[poffset], f, x2, e);
    if (++poffset == st->pitchblen)
        poffset = 0;
    *out1 = Sat(i32(s1.history[delayed]) + s1.ring[ringPos]);
    *out2 = Sat(i32(s2.history[delayed]) + s2.ring[ringPos]);
    s1.ring[ringPos] = i16((add1 * rest) >> 15);
    s2.ring[ringPos] = i16((add2 * rest) >> 15);
    st->gain = i16(e);
    st->poffset = poffset;
    st->ringPos = ringPos + 1 == kG711PlcDelay ? 0 : u16(ringPos + 1);
    st->lostPos = n;
    st->warmup = kG711PlcDelay;
    if (n >= olen + kG711PlcDelay) {
        // Normal operation again.
        st->olen = 0;
        st->eraseFrames = 0;
        st->lostPos = 0;
    }
    st->pos = pos + 1 == kG711PlcHistory ? 0 : u16(pos + 1);
}

void G711PlcLossStep(G711PlcState* st)
{
    if (st->lostPos == 0 || st->olen != 0) {
        // A loss starts (possibly during the cross-fade of the previous one).
        st->olen = 0;
        st->eraseFrames = 0;
        st->lostPos = 0;
        StartLoss(st);
    } else if (st->lostPos == kFrame) {
        st->lostPos = 0;
        if (st->eraseFrames > 4) {
            st->gain = 0;  // silence from the seventh lost frame on
            st->gainStep = 0;
        } else {
            st->eraseFrames++;
            st->gainStep = -81;  // about -0.2 per frame
        }
    } else if ((st->eraseFrames == 1 || st->eraseFrames == 2) && st->lostPos == st->poverlap) {
        ExtendSegment(st);
    }
}

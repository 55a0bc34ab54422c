#pragma once
// Packet-loss concealment for G.711 streams, sample by sample in 16-bit fixed point.
//
// Lost speech is replaced by repeating the last pitch period of the received signal (with a
// quarter-period overlap-add, extended to two and three periods as the loss goes on), faded
// from the second lost 10 ms frame and silent from the seventh; received speech after a loss is
// cross-faded back in. Two streams are concealed side by side with the pitch of the first.
// Every output comes 30 samples (3.75 ms at 8 kHz) after its input, which leaves room to
// reshape the last samples before a loss.
#include "sdk/common/base/types.h"

constexpr u16 kG711PlcHistory = 390;  // 3 x the longest pitch period + the output delay
constexpr u16 kG711PlcDelay = 30;
// The histories are rings of a power of two longer than kG711PlcHistory: a place wraps with a
// mask, and a loss can write its synthetic signal ahead of the output without overwriting
// samples that a later pitch search still reads.
constexpr u32 kG711PlcRing = 512;
constexpr u32 kG711PlcRingMask = kG711PlcRing - 1;

struct G711PlcStream {
    i16 pitchBuffer[kG711PlcHistory + kG711PlcDelay];  // history in time order; then `lastq`
    u32 segment;                                       // start of the repeated periods in it
    i16 history[kG711PlcRing];                         // circular, written at `pos`
    // Add-in samples on their way out, at the places of their history samples: written during
    // a loss and its cross-fade, read 30 samples later.
    i16 ring[kG711PlcRing];
};

// Counters and gains are 32 bits wide although their ranges are small: a store of a sample then
// cannot alias them, so a caller's loop over samples keeps them in registers.
struct G711PlcState {
    u32 olen;         // length of the cross-fade after a loss; 0 while none runs
    u32 eraseFrames;  // 80-sample frame boundaries passed in the current loss
    u32 poverlap;     // a quarter of the pitch period, 10 .. 30
    u32 poffset;      // read position in the repeated segment
    u32 pitch;        // 40 .. 120
    u32 pitchblen;    // one, two or three pitch periods
    u32 lostPos;      // samples into the concealed frame; received samples in the cross-fade
    i32 gainStep;     // Q15 change of gain per sample: 0 or -81
    i32 gain;         // Q15 level of the synthetic signal
    i32 savedGain;    // gain when the loss ended
    u32 pos;          // samples taken; the write place in the histories is pos modulo the ring
    i32 warmup;       // samples until the output is all received signal again
    // The lostPos at which a lost sample changes the loss's state: its start (during the
    // cross-fade it follows lostPos), an 80-sample frame boundary, the growth of the segment.
    // The histories are synthesised ahead up to there.
    u32 lossStepAt;
    // All ones while stream 2 has had the same inputs as stream 1 (as the audio path passes
    // them): its state is then stream 1's, and only stream 1 is kept. The first differing
    // input copies stream 1 into stream 2, and from then on both are kept.
    u32 twin;
    G711PlcStream stream[2];
};

void G711PlcInit(G711PlcState* state);

// The uncommon steps, out of line: a received sample while a cross-fade or the warm-up runs or
// the streams differ; and a lost sample that changes the loss's state or separates the streams.
void G711PlcSpecialSample(G711PlcState* st, i16 x1, i16 x2, i16 add1, i16 add2, i16* out1, i16* out2, bool* synthetic);
void G711PlcLossStep(G711PlcState* st, i16 add1, i16 add2);

namespace g711plc {

// Places in the histories. `pos` itself runs on without wrapping, so that its increment is the
// only dependency from one sample to the next.
inline u32 At(u32 pos) { return pos & kG711PlcRingMask; }

inline u32 Delayed(u32 pos) { return (pos - kG711PlcDelay) & kG711PlcRingMask; }

inline i16 Sat(i32 x) { return x > 32767 ? 32767 : (x < -32768 ? -32768 : i16(x)); }

inline u32 Differ(i16 a, i16 b) { return u32(i32(a) ^ i32(b)); }

}  // namespace g711plc

// One received sample of each stream. add1/add2 are mixed in with the weight the synthetic
// signal leaves over (nothing outside a loss). Returns stream 1's output; y2 (stream 2) and
// synthetic (the output is not plain received signal) may be null. Inline: it runs per sample,
// and outside a loss it only passes the sample through the delay.
inline i16 G711PlcGoodSample(G711PlcState* st, i16 x1, i16 x2, i16 add1, i16 add2, i16* y2, bool* synthetic)
{
    i16 out1, out2;
    bool flag = false;
    if ((st->lostPos | u32(st->warmup) | ~st->twin | g711plc::Differ(x1, x2)) != 0) [[unlikely]] {
        G711PlcSpecialSample(st, x1, x2, add1, add2, &out1, &out2, &flag);
    } else {
        const u32 pos = st->pos;
        i16* h = st->stream[0].history;
        out1 = out2 = h[g711plc::Delayed(pos)];
        h[g711plc::At(pos)] = x1;
        st->pos = pos + 1;
    }
    if (y2)
        *y2 = out2;
    if (synthetic)
        *synthetic = flag;
    return out1;
}

// A run of n received samples of one signal given as both streams with nothing added, as the
// audio path passes a decoded packet: the same as n calls of G711PlcGoodSample (st, x[i], x[i],
// 0, 0, ...), stream 1's outputs into y. y may be x; otherwise the two do not overlap. Outside a
// loss and its aftermath the run is copied through the history as a block.
void G711PlcGoodRun(G711PlcState* st, const i16* x, i16* y, u32 n);

// One lost sample of each stream. The synthetic signal is already in the histories; what is
// left is the add-in and the output.
inline i16 G711PlcLostSample(G711PlcState* st, i16 add1, i16 add2, i16* y2)
{
    // Read before the step and reloaded after it: the compiler then keeps them in registers
    // from one sample to the next in a caller's loop.
    u32 lostPos = st->lostPos;
    u32 pos = st->pos;
    u32 poffset = st->poffset;
    i32 gain = st->gain;
    if (lostPos == st->lossStepAt || (st->twin & g711plc::Differ(add1, add2)) != 0) [[unlikely]] {
        G711PlcLossStep(st, add1, add2);
        lostPos = st->lostPos;
        pos = st->pos;
        poffset = st->poffset;
        gain = st->gain;
    }
    const u32 at = g711plc::At(pos);
    const u32 delayed = g711plc::Delayed(pos);
    const i32 rest = 32767 - gain;
    G711PlcStream& s1 = st->stream[0];
    const i16 out1 = g711plc::Sat(i32(s1.history[delayed]) + s1.ring[delayed]);
    s1.ring[at] = i16((add1 * rest) >> 15);
    i16 out2 = out1;
    if (!st->twin) {
        G711PlcStream& s2 = st->stream[1];
        out2 = g711plc::Sat(i32(s2.history[delayed]) + s2.ring[delayed]);
        s2.ring[at] = i16((add2 * rest) >> 15);
    }
    st->lostPos = lostPos + 1;
    st->pos = pos + 1;
    st->poffset = poffset + 1 == st->pitchblen ? 0 : poffset + 1;
    st->gain = i16(gain + st->gainStep);
    if (y2)
        *y2 = out2;
    return out1;
}

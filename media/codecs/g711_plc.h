#pragma once
// Packet-loss concealment for G.711 streams, sample by sample in 16-bit fixed point.
//
// Lost speech is replaced by repeating the last pitch period of the received signal (with a
// quarter-period overlap-add, extended to two and three periods as the loss goes on), faded
// from the second lost 10 ms frame and silent from the seventh; received speech after a loss is
// cross-faded back in. Two streams are concealed side by side with the pitch of the first.
// Every output comes 30 samples (3.75 ms at 8 kHz) after its input, which leaves room to
// reshape the last samples before a loss.
#include "sdk/common/types.h"

constexpr u16 kG711PlcHistory = 390;  // 3 x the longest pitch period + the output delay
constexpr u16 kG711PlcDelay = 30;

struct G711PlcStream {
    i16 pitchBuffer[kG711PlcHistory + kG711PlcDelay];  // history in time order; then `lastq`
    u16 segment;                                       // start of the repeated periods in it
    i16 history[kG711PlcHistory];                      // circular, written at `pos`
    i16 ring[kG711PlcDelay];                           // add-in samples on their way out
};

struct G711PlcState {
    u16 olen;         // length of the cross-fade after a loss; 0 while none runs
    u16 eraseFrames;  // 80-sample frame boundaries passed in the current loss
    u16 poverlap;     // a quarter of the pitch period, 10 .. 30
    u16 poffset;      // read position in the repeated segment
    u16 pitch;        // 40 .. 120
    u16 pitchblen;    // one, two or three pitch periods
    u16 lostPos;      // samples into the concealed frame; received samples in the cross-fade
    i16 gainStep;     // Q15 change of gain per sample: 0 or -81
    i16 gain;         // Q15 level of the synthetic signal
    i16 savedGain;    // gain when the loss ended
    // Fields written at every sample are wider than the samples: a sample store then cannot
    // alias them, and a caller's loop keeps them in registers.
    u32 pos;          // write position in the histories
    i32 warmup;       // samples until the output is all received signal again
    u16 ringPos;
    G711PlcStream stream[2];
};

void G711PlcInit(G711PlcState* state);

// The uncommon steps, out of line: a received sample while a cross-fade runs, and the state
// changes of a loss (its start, frame boundaries, the growth of the repeated segment).
void G711PlcCrossFadeSample(G711PlcState* st, i16 x1, i16 x2, i16 add1, i16 add2, i16* out1, i16* out2);
void G711PlcLossStep(G711PlcState* st);

namespace g711plc {

inline u16 Delayed(u16 pos) { return pos >= kG711PlcDelay ? u16(pos - kG711PlcDelay) : u16(pos + kG711PlcHistory - kG711PlcDelay); }

inline u16 Next(u16 pos, u16 size) { return pos + 1 == size ? 0 : u16(pos + 1); }

inline i16 Sat(i32 x) { return x > 32767 ? 32767 : (x < -32768 ? -32768 : i16(x)); }

}  // namespace g711plc

// One received sample of each stream. add1/add2 are mixed in with the weight the synthetic
// signal leaves over (nothing outside a loss). Returns stream 1's output; y2 (stream 2) and
// synthetic (the output is not plain received signal) may be null. Inline: it runs per sample,
// and outside a loss it only passes the samples through the delay.
inline i16 G711PlcGoodSample(G711PlcState* st, i16 x1, i16 x2, i16 add1, i16 add2, i16* y2, bool* synthetic)
{
    i16 out1, out2;
    bool flag = true;
    if (st->lostPos != 0) [[unlikely]] {
        G711PlcCrossFadeSample(st, x1, x2, add1, add2, &out1, &out2);
    } else {
        const u16 pos = u16(st->pos);
        const u16 delayed = g711plc::Delayed(pos);
        i16* h1 = st->stream[0].history;
        i16* h2 = st->stream[1].history;
        out1 = h1[delayed];
        out2 = h2[delayed];
        h1[pos] = x1;
        h2[pos] = x2;
        const i32 warmup = st->warmup;
        flag = warmup > 0;
        st->warmup = warmup - (warmup > 0);
        st->pos = g711plc::Next(pos, kG711PlcHistory);
    }
    if (y2)
        *y2 = out2;
    if (synthetic)
        *synthetic = flag;
    return out1;
}

// One lost sample of each stream.
inline i16 G711PlcLostSample(G711PlcState* st, i16 add1, i16 add2, i16* y2)
{
    // Cheap test for the samples where the loss's state may change (its start, an 80-sample
    // frame boundary, a quarter period into a frame); the step decides.
    const u16 lostPos = st->lostPos;
    if (lostPos == 0 || st->olen != 0 || lostPos == 80 || lostPos == st->poverlap) [[unlikely]]
        G711PlcLossStep(st);
    G711PlcStream& s1 = st->stream[0];
    G711PlcStream& s2 = st->stream[1];
    const u16 pos = u16(st->pos);
    const u16 delayed = g711plc::Delayed(pos);
    const u16 ringPos = st->ringPos;
    const i32 gain = st->gain;
    const u16 poffset = st->poffset;
    const u16 segment = s1.segment;
    const u16 segment2 = s2.segment;
    s1.history[pos] = i16((gain * s1.pitchBuffer[segment + poffset]) >> 15);
    s2.history[pos] = i16((gain * s2.pitchBuffer[segment2 + poffset]) >> 15);
    const i32 rest = 32767 - gain;
    const i16 out1 = g711plc::Sat(i32(s1.history[delayed]) + s1.ring[ringPos]);
    const i16 out2 = g711plc::Sat(i32(s2.history[delayed]) + s2.ring[ringPos]);
    s1.ring[ringPos] = i16((add1 * rest) >> 15);
    s2.ring[ringPos] = i16((add2 * rest) >> 15);
    st->lostPos++;
    st->poffset = g711plc::Next(poffset, st->pitchblen);
    st->ringPos = g711plc::Next(ringPos, kG711PlcDelay);
    st->gain = i16(gain + st->gainStep);
    st->pos = g711plc::Next(pos, kG711PlcHistory);
    if (y2)
        *y2 = out2;
    return out1;
}

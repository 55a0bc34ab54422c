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
    u16 pos;          // write position in the histories
    i16 warmup;       // samples until the output is all received signal again
    u16 ringPos;
    G711PlcStream stream[2];
};

void G711PlcInit(G711PlcState* state);

// One received sample of each stream. add1/add2 are mixed in with the weight the synthetic
// signal leaves over (nothing outside a loss). Returns stream 1's output; y2 (stream 2) and
// synthetic (the output is not plain received signal) may be null.
i16 G711PlcGoodSample(G711PlcState* state, i16 x1, i16 x2, i16 add1, i16 add2, i16* y2, bool* synthetic);

// One lost sample of each stream.
i16 G711PlcLostSample(G711PlcState* state, i16 add1, i16 add2, i16* y2);

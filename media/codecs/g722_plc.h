#pragma once
// Frame decoder of the codec channel with packet-loss concealment. Good frames are decoded and
// analysed (LPC, pitch); a lost frame is replaced by a periodic and noise continuation of the
// past output, which is re-encoded into the sub-band decoder states so that they stay in step
// with the far encoder; the first good frame after a loss is re-aligned with the continuation,
// time-warped and cross-faded into it, and the sub-band decoders run with recovery adjustments
// for a few frames.
#include "media/codecs/g722_state.h"

constexpr int kG722PlcFrame = 160;  // 16 kHz samples per block (80 octets)
constexpr int kG722PlcMinPitch = 40;
constexpr int kG722PlcMaxPitch = 265;
constexpr int kG722PlcHistory = kG722PlcMaxPitch + 1 + kG722PlcFrame;  // 426
constexpr int kG722PlcExtra = 52;  // continuation beyond the block
constexpr int kG722PlcExtLen = kG722PlcFrame + kG722PlcExtra;
constexpr int kG722PlcOrder = 8;
constexpr int kG722PlcDecimHistory = 45;  // 2 kHz samples kept for the coarse pitch search
constexpr int kG722PlcDecimFrame = 20;
constexpr int kG722PlcDecimTaps = 60;
constexpr int kG722PlcReencodePairs = 94;

struct G722PlcState {
    i16 history[kG722PlcHistory + kG722PlcFrame];  // past output, then the current frame
    i16 extrapolation[kG722PlcExtLen];
    i16 lostCount;    // lost blocks in the current burst
    i16 burstLength;  // lostCount at the end of the last burst
    i16 goodCount;    // good blocks since the last loss, held at 9
    i16 pitch;
    i16 pitchHistory[5];  // newest first
    i16 pitchDrift;       // 1/64 samples per block
    i16 pitchFrac;        // pitch in 1/64 samples while it drifts
    i16 voicing;          // Q9; above 5120 periodic, below 7169 with noise
    i16 lpc[kG722PlcOrder + 1];      // Q12, lpc[0] = 4096
    i16 lpcPrev[kG722PlcOrder + 1];  // restored when a new solution is unstable
    i16 synthMem[kG722PlcOrder];     // last output samples, newest last
    i16 residual[kG722PlcMaxPitch + 1];  // newest last
    i16 periodGain;     // Q14, 0 .. 16384
    i16 residualLevel;  // twice the mean absolute residual
    i16 pitchGainLog;   // pitch prediction gain of the last analysis, Q9 of log2 times 0.75
    i16 coarsePitch;    // last coarse pitch at 16 kHz
    i16 weightMem[kG722PlcOrder];  // weighting filter memory, newest last
    i16 decimMem[kG722PlcDecimTaps - 1];  // decimation filter input, newest last
    i16 decimated[kG722PlcDecimHistory + kG722PlcDecimFrame];
    i16 decimExp;  // exponent common to the decimated samples
    i16 resyncLag;
    G722State savedDecoder;  // decoder state after 66 re-encoded sub-band samples
    i16 reencLow[kG722PlcReencodePairs];   // sub-band samples of the re-encoded continuation
    i16 reencHigh[kG722PlcReencodePairs];
    i16 signTally[2];  // low, high: signs of the reconstructed signal summed over the burst
    bool bandFrozen[2];
    bool noiseOnly;    // the last concealment had no periodic part
    i16 hbMode;        // high-band recovery mode 0, 1 or 2
    i16 nblTrack;      // smoothed low-band log scale factor
    i16 nbhTrack;      // smoothed high-band log scale factor
    i16 lowLevel;      // smoothed low-band magnitude, the low-band recovery tracker
    i16 hpPrevIn[2];   // high-pass memories per signal (reconstructed, partial)
    i32 hpPrevOut[2];  // previous output, 4 bits up
};

void G722PlcReset(G722PlcState* plc);

// Decodes (lost false) or conceals (lost true) nSamples 16 kHz samples from nSamples / 2
// octets, in blocks of 160. The mode is ignored: decoding is always at 64 kbit/s.
i16 G722PlcDecode(const i16* octets, i16* out, i16 mode, i16 nSamples, G722State* dec, G722PlcState* plc,
                  bool lost);

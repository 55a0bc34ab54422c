#pragma once
// Steps of the concealment shared between its source files.
#include "media/codecs/g722_band.h"
#include "media/codecs/g722_plc.h"

// Tables (g722_plc_tables.cpp).
extern const i16 kG722PlcWindow[kG722PlcFrame];        // LPC analysis window, Q15
extern const i16 kG722PlcLagWindow[kG722PlcOrder];     // for lags 1..8, Q15
extern const i16 kG722PlcExpansion[kG722PlcOrder + 1]; // 0.9685^k, Q15
extern const i16 kG722PlcWeighting[kG722PlcOrder + 1]; // 0.75^k, Q15
extern const i16 kG722PlcDecimFilter[kG722PlcDecimTaps];
extern const i16 kG722PlcMultipleThreshold[4];         // Q15
extern const i16 kG722PlcNoise[127];                   // Q13
extern const i16 kG722PlcFadeSlope[4];                 // per sample, lost blocks 3 .. 6
extern const i16 kG722PlcCrossFade40[40];              // k / 41, k = 1 .. 40, Q15, rounded
extern const i16 kG722PlcCrossFade8[8];                // k / 9, k = 1 .. 8
extern const i16 kG722PlcTrackWeights[7][2];           // (old, new), Q15

// Analysis (g722_plc_analysis.cpp): the current block is at history[kG722PlcHistory]. With
// newLpc false the LPC and the pitch are kept (lost blocks).
void G722PlcAnalyze(G722PlcState* plc, bool newLpc);
void G722PlcVoicing(G722PlcState* plc);
// y = x through 1/A(z), continuing from mem (newest last), which is updated.
void G722PlcSynthesis(const i16* a, const i16* x, i16* y, int n, i16* mem);

// Concealment of one block (g722_plc_conceal.cpp).
void G722PlcConceal(G722PlcState* plc, G722State* dec, i16* out);
void G722PlcUpdateLowBand(i16 xl, G722State* dec);
void G722PlcUpdateHighBand(i16 xh, G722State* dec);
// Re-encoded pairs [from, to) into the bands that are not frozen.
void G722PlcRunUpdates(G722PlcState* plc, G722State* dec, int from, int to);
// Doubles (up) or halves the predictor memories of both bands.
void G722PlcScaleMemories(G722State* dec, bool up);
// Predictor adaptation with memories held at double scale.
void G722PlcAdaptDoubled(const G722Predictor& p, i16 d, i16 partial, i16 recon, i16 pole1Limit);

// First good block (g722_plc_recover.cpp).
void G722PlcDequantLow(const i16* octets, G722State* lowBand, i16* estimate);
bool G722PlcVoicedTest(const G722PlcState* plc, const i16* estimate);
i16 G722PlcRephase(G722PlcState* plc, const i16* estimate);
void G722PlcResync(G722PlcState* plc, G722State* dec, const i16* octets);
void G722PlcDecodeFrame(G722PlcState* plc, G722State* dec, const i16* octets, i16* out);
void G722PlcPostFrame(G722PlcState* plc, i16* frame);
i16 G722LowBandDecodeRecovery(i16 ilr, G722State* s, i16 pole1Limit);
i16 G722HighBandDecodeRecovery(i16 ih, G722State* s, G722PlcState* plc, G722ScaleHook scaleHook,
                               G722HighPassHook highPassHook, i16 a, i16 b, i16 n);
// Continuation: extrapolation followed by pitch repetitions, len samples.
void G722PlcContinuation(const G722PlcState* plc, i16* cont, int len);

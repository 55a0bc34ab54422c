#pragma once
// Coder state of one direction of the sub-band ADPCM coder, and the hooks through which the
// loss concealment steers the high-band decoder.
#include "sdk/common/base/types.h"

struct G722PlcState;

struct G722State {
    // Low band.
    i16 al[3];   // pole predictor coefficients, al[0] unused
    i16 bl[7];   // zero predictor coefficients, bl[0] unused
    i16 detl;    // quantizer scale factor
    i16 dlt[7];  // quantized difference signals
    i16 nbl;     // log scale factor
    i16 plt[3];  // partial reconstructed signals
    i16 rlt[3];  // reconstructed signals
    // High band.
    i16 ah[3];
    i16 bh[7];
    i16 deth;
    i16 dh[7];
    i16 ph[3];
    i16 rh[3];
    // Estimates: signal, pole part, zero part.
    i16 sl;
    i16 spl;
    i16 szl;
    i16 nbh;
    i16 sh;
    i16 sph;
    i16 szh;
    i16 qmfTxDelay[24];
    i16 qmfRxDelay[24];
};

// May replace the new high-band log scale factor before it is turned into a scale factor;
// a, b and n are handed through from the caller.
typedef i16 (*G722ScaleHook)(i16 nbh, G722PlcState* plc, i16 a, i16 b, i16 n);

// Filters one high-band signal before the pole predictor adapts: which = 0 for the
// reconstructed signal, 1 for the partial one.
typedef i16 (*G722HighPassHook)(i16 x, G722PlcState* plc, i16 which);

#pragma once
// Tables of the sub-band ADPCM coder and its quadrature mirror filters.
#include "media/codecs/basic_op.h"

namespace g722 {

using basic_op::Word16;

extern const Word16 kQmfCoef[24];              // QMF coefficients, doubled
extern const Word16 kQmfCoefAlternating[24];   // the same with the odd ones negated
extern const Word16 kQuantLowLevels8[32];      // low-band decision levels 1 .. 29 << 3 (times detl >> 15); 0 around
extern const Word16 kQuantLowCode[2][32];      // [positive][level] -> 6-bit code
extern const Word16 kQuantHighCode[2][3];      // [positive][1 or 2] -> 2-bit code
extern const Word16 kInvQuantLow6[64];         // signed output levels << 3 per code
extern const Word16 kInvQuantLow5[32];
extern const Word16 kInvQuantLow4[16];
extern const Word16 kInvQuantHigh[4];
extern const Word16 kLogScaleWeightLow[16];    // per 4-bit code
extern const Word16 kLogScaleWeightHigh[4];    // per 2-bit code
extern const Word16 kScaleTable[353];          // (inverse log + 1) << 2

}  // namespace g722

#pragma once
// Sub-band ADPCM blocks (the Recommendation's block names in the comments) and the two
// sub-band encoders and decoders built from them.
#include "media/codecs/g722_state.h"

constexpr i16 kG722Pole1Limit = 15360;

i16 G722QuantizeLow(i16 el, i16 detl);              // QUANTL
i16 G722InvQuantLow(i16 il, i16 detl);              // INVQAL
i16 G722InvQuantLowMode(i16 il, i16 detl, i16 mode);  // INVQBL
i16 G722LogScaleLow(i16 il, i16 nbl);               // LOGSCL
i16 G722ScaleLow(i16 nbl);                          // SCALEL
void G722UpdateZeros(i16 dlt[7], i16 bl[7]);        // UPZERO, also shifts dlt
void G722UpdatePole2(i16 al[3], const i16 plt[3]);  // UPPOL2
void G722UpdatePole1(i16 al[3], i16 plt[3], i16 limit);  // UPPOL1, also shifts plt
i16 G722FilterZeros(const i16 dlt[7], const i16 bl[7]);  // FILTEZ
i16 G722FilterPoles(i16 rlt[3], const i16 al[3]);   // FILTEP, shifts rlt first
i16 G722QuantizeHigh(i16 eh, i16 deth);             // QUANTH
i16 G722InvQuantHigh(i16 ih, i16 deth);             // INVQAH
i16 G722LogScaleHigh(i16 ih, i16 nbh);              // LOGSCH
i16 G722ScaleHigh(i16 nbh);                         // SCALEH
i16 G722Limit(i16 x);                               // LIMIT

// Logical shifts on 16-bit values; a negative count shifts the other way.
i16 G722Lshl(i16 a, i16 n);
i16 G722Lshr(i16 a, i16 n);

void G722ResetLowBand(G722State* s);
void G722ResetHighBand(G722State* s);

i16 G722LowBandEncode(i16 xl, bool reset, G722State* s);
i16 G722HighBandEncode(i16 xh, bool reset, G722State* s);
i16 G722LowBandDecode(i16 ilr, i16 mode, bool reset, G722State* s, i16 pole1Limit);
i16 G722HighBandDecode(i16 ih, bool reset, G722State* s, G722PlcState* plc, G722ScaleHook scaleHook,
                       G722HighPassHook highPassHook, i16 a, i16 b, i16 n);

// Predictor adaptation shared by both bands once the quantized difference d is known:
// zeros, poles, and the new estimates. Returns the new signal estimate.
struct G722Predictor {
    i16* a;
    i16* b;
    i16* d;
    i16* p;
    i16* r;
    i16* sp;
    i16* sz;
    i16* s;
};
G722Predictor G722LowPredictor(G722State* s);
G722Predictor G722HighPredictor(G722State* s);
void G722Adapt(const G722Predictor& p, i16 pole1Limit);

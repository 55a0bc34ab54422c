#pragma once
// Quadrature mirror filters between the 16 kHz signal and the two 8 kHz sub-bands.
#include "media/codecs/g722_state.h"

// Transmit QMF: x1 is the newer of the two 16 kHz samples.
void G722Qmf(i16 x0, i16 x1, i16* xl, i16* xh, i16 delay[24]);

// Receive QMF: two 16 kHz samples from one low-band and one high-band sample.
void G722QmfRx(i16 rl, i16 rh, i16* out0, i16* out1, G722State* s);

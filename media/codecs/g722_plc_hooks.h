#pragma once
// High-band decoder hooks of the loss concealment; the neutral pair gives the standard decoder.
#include "media/codecs/g722_state.h"

i16 G722PlcNeutralScale(i16 nbh, G722PlcState* plc, i16 a, i16 b, i16 n);
i16 G722PlcNeutralPass(i16 x, G722PlcState* plc, i16 which);
i16 G722PlcHighScaleHook(i16 nbh, G722PlcState* plc, i16 a, i16 b, i16 n);
i16 G722PlcHighPass(i16 x, G722PlcState* plc, i16 which);
i16 G722PlcHighPassTrack(i16 x, G722PlcState* plc, i16 which);

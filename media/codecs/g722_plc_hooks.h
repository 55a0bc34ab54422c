#pragma once
// High-band decoder hooks of the loss concealment; the neutral pair gives the standard decoder.
#include "media/codecs/basic_op.h"
#include "media/codecs/g722_plc.h"

i16 G722PlcNeutralScale(i16 nbh, G722PlcState* plc, i16 a, i16 b, i16 n);
i16 G722PlcNeutralPass(i16 x, G722PlcState* plc, i16 which);
i16 G722PlcHighScaleHook(i16 nbh, G722PlcState* plc, i16 a, i16 b, i16 n);
i16 G722PlcHighPass(i16 x, G722PlcState* plc, i16 which);
i16 G722PlcHighPassTrack(i16 x, G722PlcState* plc, i16 which);

// One step of the high-pass filter y[n] = 0.97 (y[n-1] + x[n] - x[n-1]) on memory `which`, the
// output kept 4 bits up; returns y[n] rounded back. Inline: after a loss has been left behind,
// the tracking hook runs it twice for every received octet.
inline i16 G722PlcHighPassStep(i16 x, G722PlcState* plc, i16 which)
{
    i32 acc = plc->hpPrevOut[which] + ((i32(x) - plc->hpPrevIn[which]) << 4);
    i32 y = i32((i64(acc) * 63570) >> 16);
    plc->hpPrevIn[which] = x;
    plc->hpPrevOut[which] = y;
    return basic_op::saturate((y + 8) >> 4);
}

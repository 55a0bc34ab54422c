#include "video/transcoding/sequence_gap.h"

i16 SequenceGap::Sum(i16 v, int by)
{
    i16 r = (i16)(u16)((u16)v + (u16)by);
    return r == 0 ? (i16)1 : r;
}

bool SequenceGap::Admit(u32 len, i16 requestDiff, bool keyFrame, i16* resultDiff)
{
    if (len == 0) {
        Add(1);
        return false;
    }
    if (requestDiff != 0) Add(requestDiff);
    *resultDiff = value;
    if (keyFrame) KeyFrame();
    if (!InStep()) {
        Add(1);
        return false;
    }
    return true;
}

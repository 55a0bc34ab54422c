#pragma once
// The gap state of a decoding path: 0 while in step; after a loss it is non-zero and counts the
// frames skipped until the next key frame. Additions wrap at 16 bits and never land on 0.
#include "sdk/common/base/types.h"

class SequenceGap {
public:
    // One coded frame (len 0: a frame that never came) with the sequence difference of its
    // request. True when the frame is to be decoded; *resultDiff is then what its results carry.
    bool Admit(u32 len, i16 requestDiff, bool keyFrame, i16* resultDiff);

    // The steps of Admit, for paths that look into the frame between them.
    void Add(int by) { value = Sum(value, by); }
    void KeyFrame() { value = 0; }
    bool InStep() const { return value == 0; }
    i16 Value() const { return value; }

private:
    static i16 Sum(i16 v, int by);
    i16 value = 0;
};

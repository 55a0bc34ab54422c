#pragma once
// A block of memory handed through the event ring without a copy (a camera frame): the ring
// keeps it, the consumer's handler releases it once done.
#include "sdk/common/base/types.h"

class IIosMemory {
public:
    virtual const byte* Bytes() = 0;
    virtual u32 Length() = 0;
    virtual void Release() = 0;

protected:
    ~IIosMemory() = default;
};

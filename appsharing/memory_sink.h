#pragma once
// The bytes an encoder writes into a buffer of fixed capacity: writing past it fails.
#include <cstring>

#include "sdk/common/base/types.h"

struct MemorySink {
    byte* buffer = nullptr;
    size_t written = 0;
    size_t capacity = 0;

    bool Append(const void* data, size_t length)
    {
        if (length > capacity - written) return false;
        memcpy(buffer + written, data, length);
        written += length;
        return true;
    }
};

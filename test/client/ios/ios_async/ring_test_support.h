#pragma once
// Small helpers of the ring tests: a memory block that counts its releases, and the duration of
// the stress runs (HUBLIO_RING_SECONDS, 1 s by default; scripts/test-tsan runs 10 s).
#include <atomic>
#include <cstdlib>
#include <vector>

#include "client/ios/ios_async/ios_memory.h"

class CountedMemory : public IIosMemory {
public:
    explicit CountedMemory(std::vector<byte> bytes) : bytes(std::move(bytes)) {}
    const byte* Bytes() override { return bytes.data(); }
    u32 Length() override { return static_cast<u32>(bytes.size()); }
    void Release() override { releases++; }

    std::vector<byte> bytes;
    std::atomic<int> releases{0};
};

inline double RingStressSeconds()
{
    const char* env = getenv("HUBLIO_RING_SECONDS");
    return env ? atof(env) : 1.0;
}

#pragma once
// A ring of float samples between one CoreAudio I/O thread and the core thread. Each index has
// one writer; the writer stores it with release after the samples it covers, the other side
// loads it with acquire before it reads them. The samples are relaxed atomics, so that a side
// that runs ahead of the other (as the rules of the rings allow) reads old audio rather than
// racing with a write.
#include <atomic>

#include "sdk/common/base/types.h"

template <u32 N> class SampleRing {
public:
    static constexpr u32 size = N;

    SampleRing() { Zero(); }

    void Zero()
    {
        for (std::atomic<float>& s : samples) s.store(0.0f, std::memory_order_relaxed);
    }
    // Copies n samples in from index at, wrapping; returns the index after them.
    u32 Write(u32 at, const float* in, u32 n)
    {
        for (u32 i = 0; i < n; i++) {
            samples[at].store(in[i], std::memory_order_relaxed);
            at = at + 1 == N ? 0 : at + 1;
        }
        return at;
    }
    // Copies n samples out from index at, wrapping; returns the index after them.
    u32 Read(u32 at, float* out, u32 n) const
    {
        for (u32 i = 0; i < n; i++) {
            out[i] = samples[at].load(std::memory_order_relaxed);
            at = at + 1 == N ? 0 : at + 1;
        }
        return at;
    }
    static u32 Distance(u32 from, u32 to) { return (to + N - from) % N; }

    std::atomic<u32> readIndex{0};
    std::atomic<u32> writeIndex{0};

private:
    std::atomic<float> samples[N];
};

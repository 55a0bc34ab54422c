#pragma once
// The payload bits of one H.264 NAL unit (behind its header byte) with the emulation prevention
// bytes taken out and the trailing zero bytes and stop bit left off, read with the Exp-Golomb
// codes of the standard. Every read is bounded: one that does not fit reads nothing, gives 0 and
// marks the reader failed, and a failed reader refuses every later read. Only the first
// kCapacity payload bytes are kept; the headers read from them lie well inside.
#include <cstddef>

#include "sdk/common/base/types.h"

class H264Rbsp {
public:
    static const size_t kCapacity = 512;

    // nal points to the header byte; an empty unit gives an empty reader.
    H264Rbsp(const byte* nal, size_t len);
    H264Rbsp(const H264Rbsp&) = delete;
    H264Rbsp& operator=(const H264Rbsp&) = delete;

    // n from 0 to 32.
    bool Bits(unsigned n, u32* v);
    bool Flag(bool* v);
    // ue(v) with at most 31 leading zeros, so that every value fits 32 bits.
    bool Ue(u32* v);
    bool Se(i32* v);
    bool Failed() const { return failed; }
    size_t BitLength() const { return bits; }

private:
    bool Fail()
    {
        failed = true;
        return false;
    }

    byte bytes[kCapacity];
    size_t bits = 0;
    size_t pos = 0;
    bool failed = false;
};

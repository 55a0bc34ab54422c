#pragma once
// Bounded reading of a bit-packed wire format, most significant bit first. Like ByteReader:
// a read that does not fit reads nothing, marks the reader failed and keeps the offset (in
// bits) of the first failure; a failed reader refuses every later read.
#include <cstddef>

#include "sdk/common/base/types.h"
#include "sdk/common/wire/first_failure.h"

class BitReader {
public:
    BitReader() = default;
    BitReader(const byte* data, size_t size) : data(data), bits(size * 8) {}

    bool ReadBit(u32* v) { return ReadBits(1, v); }
    // n from 0 to 32; on failure the value is 0.
    bool ReadBits(unsigned n, u32* v);
    // Whole bytes from the current bit position (aligned or not); null out skips them.
    bool ReadBytes(void* out, size_t n);
    // Skips to the next byte boundary.
    bool Align();
    // A reader over the next n bytes, which must start on a byte boundary; this one skips them.
    bool ReadReader(size_t n, BitReader* sub);
    bool SkipBytes(size_t n) { return ReadBytes(nullptr, n); }
    bool Fail() { return failure.Mark(base + pos); }

    bool Failed() const { return failure.failed; }
    // Bit offset of the first failure, counted from the outermost reader's start.
    size_t FailedAt() const { return failure.at; }
    size_t BitPosition() const { return pos; }
    // The position in bits counted from the outermost reader's start, as FailedAt counts.
    size_t BitOffset() const { return base + pos; }
    // Bytes started so far, counting a partly read byte.
    size_t BytesUsed() const { return (pos + 7) / 8; }
    size_t RemainingBits() const { return bits - pos; }

private:
    bool Fits(size_t n) { return !failure.failed && n <= bits - pos ? true : failure.Mark(base + pos); }

    const byte* data = nullptr;
    size_t bits = 0;
    size_t pos = 0;
    size_t base = 0;
    FirstFailure failure;
};

#pragma once
// Bounded writing of a bit-packed wire format, most significant bit first, into a buffer of
// known capacity. A write that does not fit writes nothing and marks the writer failed; a
// failed writer refuses every later write. Bits not yet written in the last byte are zero.
#include <cstddef>

#include "sdk/common/base/types.h"
#include "sdk/common/wire/first_failure.h"

class BitWriter {
public:
    BitWriter(byte* buf, size_t capacity) : buf(buf), capacity(capacity) {}

    bool WriteBit(u32 v) { return WriteBits(v & 1, 1); }
    // The low n bits of v (n from 0 to 32); refuses a value that needs more than n bits.
    bool WriteBits(u32 v, unsigned n);
    // Whole bytes from the current bit position (aligned or not).
    bool WriteBytes(const void* p, size_t n);
    // Zero bits up to the next byte boundary.
    bool Align();
    // Moves the bytes from offset (a byte boundary at or before the position, which must be
    // aligned) n bytes on and writes p in the gap: a length known only after its content.
    bool Insert(size_t offset, const void* p, size_t n);
    bool Fail() { return failure.Mark(pos); }

    bool Failed() const { return failure.failed; }
    size_t FailedAt() const { return failure.at; }
    size_t BitPosition() const { return pos; }
    // Bytes started so far, counting a partly written byte.
    size_t BytesUsed() const { return (pos + 7) / 8; }
    const byte* Data() const { return buf; }

private:
    bool Fits(size_t n) { return !failure.failed && n <= capacity * 8 - pos ? true : failure.Mark(pos); }

    byte* buf;
    size_t capacity;
    size_t pos = 0;
    FirstFailure failure;
};

#pragma once
// Bounded reading of a wire format. Every read checks the bytes left first; one that does not
// fit reads nothing, leaves the position where it was and marks the reader failed. A failed
// reader refuses every later read, so a parser may read a run of fields and check once, and
// FailedAt() still names the offset of the first read that did not fit. The input is never
// written and nothing is logged.
//
// Offsets count from the start of the outermost input, also in readers made by ReadReader and
// Slice, so that a failure deep inside a nested element still names its place in the message.
#include <cstddef>

#include "sdk/common/base/types.h"
#include "sdk/common/wire/byte_order.h"
#include "sdk/common/wire/first_failure.h"

class ByteReader {
public:
    ByteReader() = default;
    // data may be null when size is 0.
    ByteReader(const byte* data, size_t size) : data(data), size(size) {}

    // Big-endian fields; on failure the value is 0. Small enough to inline into every parser.
    bool Read8(u8* v) { return Field(1, GetU8, v); }
    bool Read16(u16* v) { return Field(2, GetBe16, v); }
    bool Read24(u32* v) { return Field(3, GetBe24, v); }
    bool Read32(u32* v) { return Field(4, GetBe32, v); }
    bool Read64(u64* v) { return Field(8, GetBe64, v); }
    // Little-endian fields, for the formats that use them.
    bool Read16Le(u16* v) { return Field(2, GetLe16, v); }
    bool Read32Le(u32* v) { return Field(4, GetLe32, v); }
    bool Read64Le(u64* v) { return Field(8, GetLe64, v); }

    // Copies n bytes; on failure out is left untouched.
    bool ReadBytes(void* out, size_t n);
    // The next n bytes where they are, without a copy; null on failure.
    bool ReadView(size_t n, const byte** p);
    // A reader over the next n bytes, which this one skips; an empty reader on failure.
    bool ReadReader(size_t n, ByteReader* sub);
    bool Skip(size_t n);
    // Skips to the next multiple of `multiple` counted from this reader's own start.
    bool Align(size_t multiple);

    // The next fields without moving; a peek that does not fit is not a failure.
    bool Peek8(u8* v) const;
    bool Peek16(u16* v) const;
    bool Peek32(u32* v) const;

    // A reader over len bytes from offset (counted from this reader's own start), whatever the
    // position; for formats that point at their parts. Out of range fails this reader.
    bool Slice(size_t offset, size_t len, ByteReader* out);

    // Marks the reader failed at the current offset, for a value that fits but is not allowed;
    // returns false. The first failure's offset is kept.
    bool Fail();
    // The same at an earlier offset (as Offset() gave it), for a field read before that the
    // rest of the input turns out not to match.
    bool FailAt(size_t offset);

    bool Failed() const { return failure.failed; }
    // Offset of the first failure (meaningful when Failed()).
    size_t FailedAt() const { return failure.at; }
    size_t Offset() const { return base + pos; }
    // Position counted from this reader's own start.
    size_t Position() const { return pos; }
    size_t Size() const { return size; }
    size_t Remaining() const { return size - pos; }
    bool AtEnd() const { return pos == size; }
    // This reader's first byte and the byte at the position.
    const byte* Begin() const { return data; }
    const byte* Current() const { return data + pos; }

private:
    bool Take(size_t n, const byte** p)
    {
        if (failure.failed || n > size - pos) return failure.Mark(base + pos);
        *p = data + pos;
        pos += n;
        return true;
    }
    bool Fits(size_t n) const { return !failure.failed && n <= size - pos; }
    template <class T>
    bool Field(size_t n, T (*get)(const byte*), T* v)
    {
        const byte* p = nullptr;
        bool ok = Take(n, &p);
        *v = ok ? get(p) : 0;
        return ok;
    }

    const byte* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    size_t base = 0;
    FirstFailure failure;
};

inline bool ByteReader::ReadView(size_t n, const byte** p)
{
    if (Take(n, p)) return true;
    *p = nullptr;
    return false;
}

inline bool ByteReader::Skip(size_t n)
{
    const byte* p = nullptr;
    return Take(n, &p);
}

// Inline so that a constant multiple becomes a mask.
inline bool ByteReader::Align(size_t multiple)
{
    if (multiple <= 1) return !failure.failed;
    return Skip((multiple - pos % multiple) % multiple);
}

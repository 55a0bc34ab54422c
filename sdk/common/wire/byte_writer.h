#pragma once
// Bounded writing of a wire format into a buffer of known capacity. A write that does not fit
// writes nothing, leaves the position where it was and marks the writer failed; a failed writer
// refuses every later write, so a builder may write a whole message and check once. FailedAt()
// names the offset of the first write that did not fit.
#include <cstddef>
#include <cstring>

#include "sdk/common/base/types.h"
#include "sdk/common/wire/byte_order.h"
#include "sdk/common/wire/first_failure.h"

class ByteWriter {
public:
    // buf may be null when capacity is 0.
    ByteWriter(byte* buf, size_t capacity) : buf(buf), capacity(capacity) {}

    // Big-endian fields; small enough to inline into every builder. Write24 refuses a value of
    // more than 24 bits.
    bool Write8(u8 v) { return Field(1, PutU8, v); }
    bool Write16(u16 v) { return Field(2, PutBe16, v); }
    bool Write24(u32 v) { return v <= 0xFFFFFF ? Field(3, PutBe24, v) : Fail(); }
    bool Write32(u32 v) { return Field(4, PutBe32, v); }
    bool Write64(u64 v) { return Field(8, PutBe64, v); }
    // Little-endian fields, for the formats that use them.
    bool Write16Le(u16 v) { return Field(2, PutLe16, v); }
    bool Write32Le(u32 v) { return Field(4, PutLe32, v); }
    bool Write64Le(u64 v) { return Field(8, PutLe64, v); }

    // p may be null when n is 0; the bytes may lie in this buffer.
    bool WriteBytes(const void* p, size_t n);
    bool WriteZeros(size_t n);
    // Zero bytes up to the next multiple of `multiple` counted from the start.
    bool Align(size_t multiple);
    // Room for n bytes that the caller fills in place (a digest, a value built by another
    // writer); zeroed. Null on failure.
    bool Reserve(size_t n, byte** p);
    // Counts the next n bytes, which the buffer already holds, as written (a message begun by
    // someone else).
    bool Advance(size_t n);
    // Overwrites bytes already written (a length or checksum known only later).
    bool Put16At(size_t offset, u16 v);
    bool Put32At(size_t offset, u32 v);

    // Marks the writer failed at the current offset (a value the format cannot carry); false.
    bool Fail();

    bool Failed() const { return failure.failed; }
    size_t FailedAt() const { return failure.at; }
    size_t Offset() const { return pos; }
    size_t Capacity() const { return capacity; }
    size_t Remaining() const { return capacity - pos; }
    byte* Data() const { return buf; }
    byte* Current() const { return buf + pos; }

private:
    bool Take(size_t n, byte** p)
    {
        if (failure.failed || n > capacity - pos) return failure.Mark(pos);
        *p = buf + pos;
        pos += n;
        return true;
    }
    template <class T>
    bool Field(size_t n, void (*put)(byte*, T), T v)
    {
        byte* p = nullptr;
        if (!Take(n, &p)) return false;
        put(p, v);
        return true;
    }

    byte* buf;
    size_t capacity;
    size_t pos = 0;
    FirstFailure failure;
};

// Used by every attribute of the padded formats: inline like the field writes.
inline bool ByteWriter::WriteZeros(size_t n)
{
    byte* at = nullptr;
    if (!Take(n, &at)) return false;
    if (n) memset(at, 0, n);
    return true;
}

inline bool ByteWriter::Align(size_t multiple)
{
    if (multiple <= 1) return !failure.failed;
    return WriteZeros((multiple - pos % multiple) % multiple);
}

inline bool ByteWriter::Put16At(size_t offset, u16 v)
{
    if (failure.failed || offset > pos || 2 > pos - offset) return failure.Mark(offset);
    PutBe16(buf + offset, v);
    return true;
}

inline bool ByteWriter::Put32At(size_t offset, u32 v)
{
    if (failure.failed || offset > pos || 4 > pos - offset) return failure.Mark(offset);
    PutBe32(buf + offset, v);
    return true;
}

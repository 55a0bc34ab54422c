#pragma once
// How every sharing message struct is read and written: a struct M has
//   static bool Read(ByteReader& r, M* m)   the whole message, checked before use
//   size_t Size() const                     its length on the wire
//   bool Write(ByteWriter& w) const         false when a field cannot be carried
// Decode and Encode wrap them for a message in memory.
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "sdk/common/base/types.h"
#include "sdk/common/wire/byte_reader.h"
#include "sdk/common/wire/byte_writer.h"

// False for a message the struct refuses; *failedAt (when given) is then the offset of the
// first field that did not fit or was not allowed.
template <class M>
bool Decode(const byte* data, size_t length, M* m, size_t* failedAt = nullptr)
{
    ByteReader r(data, length);
    bool ok = M::Read(r, m) && !r.Failed();
    if (!ok && failedAt) *failedAt = r.Failed() ? r.FailedAt() : r.Offset();
    return ok;
}

// The message's bytes; empty when it cannot be written.
template <class M>
std::vector<byte> Encode(const M& m)
{
    std::vector<byte> out(m.Size());
    ByteWriter w(out.data(), out.size());
    if (!m.Write(w) || w.Offset() != out.size()) return {};
    return out;
}

// The type byte of a message that a reader of types first..last accepts; fails r otherwise.
inline bool ReadType(ByteReader& r, u8* type, std::initializer_list<u8> types)
{
    if (!r.Read8(type)) return false;
    for (u8 t : types)
        if (*type == t) return true;
    return r.FailAt(r.Offset() - 1);
}

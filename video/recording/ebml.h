#pragma once
// The element coding of EBML (Matroska, WebM) through a bounded writer: IDs as their bytes,
// sizes as the shortest variable-length integer, integers in the fewest big-endian bytes.
#include <cstddef>

#include "sdk/common/base/types.h"
#include "sdk/common/wire/byte_writer.h"

namespace ebml {

// Bytes of the shortest size field for a content of n bytes (1 to 8; the all-ones value of each
// length is reserved for "unknown").
size_t SizeLength(u64 n);
bool WriteSize(ByteWriter& w, u64 n);
// An ID of up to four bytes, as written (0x1A45DFA3, 0xE7).
bool WriteId(ByteWriter& w, u32 id);
// Bytes of the shortest form of an unsigned or a signed value (1 to 8).
size_t UintLength(u64 v);
size_t SintLength(i64 v);
// ID, size and value in n bytes.
bool WriteUint(ByteWriter& w, u32 id, u64 v, size_t n);
bool WriteUint(ByteWriter& w, u32 id, u64 v);
bool WriteSint(ByteWriter& w, u32 id, i64 v);
bool WriteBytes(ByteWriter& w, u32 id, const void* p, size_t n);
size_t IdLength(u32 id);

}  // namespace ebml

#pragma once
// Fixed-size integer names used throughout the tree.
#include <cstddef>
#include <cstdint>

typedef uint8_t byte;
typedef int8_t i8;
typedef uint8_t u8;
typedef int16_t i16;
typedef uint16_t u16;
typedef int32_t i32;
typedef uint32_t u32;
typedef int64_t i64;
typedef uint64_t u64;

#pragma once
// The two sides of the UTF-8 benchmark, each in a translation unit of its own.
#include <cstddef>
#include <cstdint>

namespace utf8_bench {

// True when the n bytes are valid UTF-8.
bool OursValid(const char* text, size_t n);
bool IcuValid(const char* text, size_t n);
// A terminated text to UTF-16 in out of room units; returns the units.
size_t OursToUtf16(const char* text, size_t n, uint16_t* out, size_t room);
size_t IcuToUtf16(const char* text, size_t n, uint16_t* out, size_t room);

}

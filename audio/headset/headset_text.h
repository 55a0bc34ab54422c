#pragma once
// Texts of the headset providers: fixed fields, filled from vendor SDKs and the application.
#include <cstddef>

// Copies src (null: empty) into dst of cap bytes (cap >= 1), terminated; a text that does not fit
// is cut before the UTF-8 character that would cross the end. Returns the bytes copied.
size_t HeadsetCopyText(char* dst, size_t cap, const char* src);
// Whether the non-empty name occurs in text. An empty name names no device.
bool HeadsetNameIn(const char* name, const char* text);

// The entry index of table; empty for an index outside it.
template <unsigned N>
const char* HeadsetTableText(const char* const (&table)[N], long index)
{
    return index >= 0 && index < (long)N ? table[index] : "";
}

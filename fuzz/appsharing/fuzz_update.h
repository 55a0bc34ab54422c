#pragma once
// An ImageUpdate read from fuzz input: 16 header bytes (column, row, x, y, width, height as
// 16-bit values where a peer could send anything, version, update, coder), then up to
// dataLength bytes of data.
#include <cstdlib>
#include <cstring>

#include "appsharing/wire/image_update.h"

inline u32 FuzzU16(const uint8_t* p)
{
    return (u32)p[0] << 8 | p[1];
}

// Null when the input is shorter than the header; advances data and size past what it took.
inline ImageUpdate* FuzzUpdate(const uint8_t*& data, size_t& size, size_t dataLength)
{
    if (size < 16) return nullptr;
    ImageUpdate* u = new ImageUpdate;
    u->column = data[0];
    u->row = data[1];
    u->x = (i32)(int16_t)FuzzU16(data + 2);
    u->y = (i32)(int16_t)FuzzU16(data + 4);
    u->width = (i32)(int16_t)FuzzU16(data + 6);
    u->height = (i32)(int16_t)FuzzU16(data + 8);
    u->version = FuzzU16(data + 10);
    u->update = FuzzU16(data + 12);
    u->coder = data[14] % 4;  // one unknown coder besides the three
    size_t n = data[15] == 0xff ? 0 : (dataLength < size - 16 ? dataLength : size - 16);
    if (n) {
        u->data = (byte*)malloc(n);
        memcpy(u->data, data + 16, n);
    }
    u->size = (u32)n;
    data += 16 + n;
    size -= 16 + n;
    return u;
}

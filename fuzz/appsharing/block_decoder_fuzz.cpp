// The receiving side's block decoder with any update: 4 bytes of picture size (at most
// 1920 x 1088), then one update whose data is the rest of the input. A decoded update writes only
// inside its rectangle, which must lie inside the picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "appsharing/block_decoder.h"
#include "appsharing/wire/block_grid.h"
#include "fuzz/appsharing/fuzz_update.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr u32 guard = 0x5a5a5a5a;
    static std::vector<u32> picture;
    if (size < 4) return 0;
    u32 width = FuzzU16(data) % 1921;
    u32 height = FuzzU16(data + 2) % 1089;
    data += 4;
    size -= 4;
    ImageUpdate* u = FuzzUpdate(data, size, (size_t)-1);
    if (!u) return 0;
    picture.assign((size_t)width * height + 1, guard);
    bool decoded = DecodeImageUpdate(nullptr, u, picture.data(), width, height);
    if (picture.back() != guard) abort();
    if (decoded) {
        // Nothing outside the rectangle changed.
        BlockGrid grid(width, height);
        if (u->column >= grid.Columns() || u->row >= grid.Rows()) abort();
        u32 left = u->column * blockSize + (u32)u->x;
        u32 top = u->row * blockSize + (u32)u->y;
        for (u32 y = 0; y < height; y++) {
            for (u32 x = 0; x < width; x++) {
                bool inside = x >= left && x < left + (u32)u->width && y >= top && y < top + (u32)u->height;
                if (!inside && picture[(size_t)y * width + x] != guard) abort();
            }
        }
    }
    delete u;
    return 0;
}

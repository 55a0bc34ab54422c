#pragma once
// The block grid of a picture of width W and height H: W / 128 columns and H / 128 rows, every
// block 128 x 128 except that the last column is 128 + W mod 128 wide and the last row
// 128 + H mod 128 high, so the grid covers the picture exactly (a block is at most 255 wide).
#include "appsharing/wire/image_update.h"

constexpr u32 blockSize = 128;
constexpr u32 blockSizeMax = 2 * blockSize - 1;

struct BlockGrid {
    BlockGrid(u32 width, u32 height) : width(width), height(height) {}

    u32 Columns() const { return width / blockSize; }
    u32 Rows() const { return height / blockSize; }
    u32 BlockWidth(u32 column) const { return column + 1 == Columns() ? blockSize + width % blockSize : blockSize; }
    u32 BlockHeight(u32 row) const { return row + 1 == Rows() ? blockSize + height % blockSize : blockSize; }

    u32 width;
    u32 height;
};

// Null when update is well formed for a picture of width x height (0 x 0: size not yet known, the
// rectangle is checked against the largest block), else why not. Checks the grid position, the
// rectangle against its block, the version and update numbers (bytes), the coder and the data.
const char* ImageUpdateCheck(const ImageUpdate* update, u32 width, u32 height);

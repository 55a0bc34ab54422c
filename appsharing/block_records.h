#pragma once
// What differencing keeps per block of a shared picture and hands to the encoding.
#include <vector>

#include "appsharing/wire/block_grid.h"

// Numbering state of one block of the entry's current grid.
struct ImageBufferAppBlock {
    u32 column = 0;
    u32 row = 0;
    byte version = 0;
    // The number the next partial update of the version carries; 0 while the version's complete
    // block is still to be sent.
    byte updateCounter = 0;
    u32 partialBytes = 0;  // bytes of partial updates sent since the version began
};

// One block as differencing hands it to encoding.
struct BlockRecord {
    u32 x;  // changed rectangle in the picture
    u32 y;
    u32 blockX;  // block origin
    u32 blockY;
    u32 width;  // changed rectangle
    u32 height;
    u32 state;  // 1 changed, 0 unchanged
    u32 reserved;
    u32 fullWidth;
    u32 fullHeight;
    u32 top;  // rows left out at the top
    u32 bottom;
    u32 left;  // columns left out on the left
    u32 right;
    u32 scan;
    u32 column;
    u32 row;
    u32 whole;  // the block must be sent complete
};

// A picture of 32-bit pixels as differencing sees it, with the format it is compared by.
struct PicturePixels {
    const u32* pixels = nullptr;
    u32 stride = 0;  // in pixels
    u32 width = 0;
    u32 height = 0;
    u32 bitsPerPixel = 32;
    u32 bitmapInfo = 0;
};

// The grid's block records, version 0 and update 0 each, in grid order (row by row).
std::vector<ImageBufferAppBlock> NewBlockRecords(const BlockGrid& grid);
// Every block of the grid, changed and whole, covering its full block.
std::vector<BlockRecord> AllBlocks(const BlockGrid& grid);
// The blocks of picture that differ from previous (same size and stride), each narrowed to its
// changed rectangle unless it must be sent whole, in grid order. Starts a new version in records
// for each block whose update counter reached maxNumUpdates or whose partial bytes exceed
// maxUpdateSum.
std::vector<BlockRecord> CompareBlocks(const PicturePixels& picture, const u32* previous, std::vector<ImageBufferAppBlock>& records,
                                       u32 maxNumUpdates, u32 maxUpdateSum);

#include "appsharing/block_records.h"

namespace {

constexpr u32 colourMask = 0x00ffffff;

BlockRecord FullBlock(const BlockGrid& grid, u32 column, u32 row)
{
    BlockRecord b = {};
    b.blockX = column * blockSize;
    b.blockY = row * blockSize;
    b.x = b.blockX;
    b.y = b.blockY;
    b.fullWidth = grid.BlockWidth(column);
    b.fullHeight = grid.BlockHeight(row);
    b.width = b.fullWidth;
    b.height = b.fullHeight;
    b.column = column;
    b.row = row;
    return b;
}

struct Rows {
    const u32* now;
    const u32* before;
    u32 stride;
    u32 mask;

    bool RowDiffers(u32 y, u32 x, u32 width) const
    {
        const u32* a = now + (size_t)y * stride + x;
        const u32* b = before + (size_t)y * stride + x;
        for (u32 i = 0; i < width; i++) {
            if ((a[i] ^ b[i]) & mask) return true;
        }
        return false;
    }

    bool ColumnDiffers(u32 x, u32 y, u32 height) const
    {
        for (u32 i = 0; i < height; i++) {
            size_t at = (size_t)(y + i) * stride + x;
            if ((now[at] ^ before[at]) & mask) return true;
        }
        return false;
    }
};

// Narrows b to its changed rows (and, for inner blocks, columns); state 0 when nothing changed.
void Narrow(const Rows& rows, BlockRecord& b, bool inner)
{
    u32 top = 0;
    while (top < b.fullHeight && !rows.RowDiffers(b.blockY + top, b.blockX, b.fullWidth)) top++;
    b.scan = top;
    if (top == b.fullHeight) return;
    b.state = 1;
    if (b.whole) return;
    b.top = top;
    b.y += top;
    b.height -= top;
    if (!inner) return;
    u32 last = b.fullHeight - 1;
    while (last > top && !rows.RowDiffers(b.blockY + last, b.blockX, b.fullWidth)) last--;
    b.bottom = b.fullHeight - 1 - last;
    b.height -= b.bottom;
    u32 left = 0;
    while (left < b.fullWidth && !rows.ColumnDiffers(b.blockX + left, b.y, b.height)) left++;
    b.left = left;
    b.x += left;
    b.width -= left;
    u32 right = 0;
    while (right < b.width && !rows.ColumnDiffers(b.blockX + b.fullWidth - 1 - right, b.y, b.height)) right++;
    b.right = right;
    b.width -= right;
}

}  // namespace

std::vector<ImageBufferAppBlock> NewBlockRecords(const BlockGrid& grid)
{
    std::vector<ImageBufferAppBlock> records;
    records.reserve((size_t)grid.Columns() * grid.Rows());
    for (u32 row = 0; row < grid.Rows(); row++) {
        for (u32 column = 0; column < grid.Columns(); column++) {
            ImageBufferAppBlock r;
            r.column = column;
            r.row = row;
            records.push_back(r);
        }
    }
    return records;
}

std::vector<BlockRecord> AllBlocks(const BlockGrid& grid)
{
    std::vector<BlockRecord> blocks;
    blocks.reserve((size_t)grid.Columns() * grid.Rows());
    for (u32 row = 0; row < grid.Rows(); row++) {
        for (u32 column = 0; column < grid.Columns(); column++) {
            BlockRecord b = FullBlock(grid, column, row);
            b.state = 1;
            b.whole = 1;
            blocks.push_back(b);
        }
    }
    return blocks;
}

std::vector<BlockRecord> CompareBlocks(const PicturePixels& picture, const u32* previous, std::vector<ImageBufferAppBlock>& records,
                                       u32 maxNumUpdates, u32 maxUpdateSum)
{
    BlockGrid grid(picture.width, picture.height);
    std::vector<BlockRecord> changed;
    Rows inner = {picture.pixels, previous, picture.stride, colourMask};
    Rows edge = {picture.pixels, previous, picture.stride, 0xffffffff};
    size_t index = 0;
    for (u32 row = 0; row < grid.Rows(); row++) {
        for (u32 column = 0; column < grid.Columns(); column++, index++) {
            BlockRecord b = FullBlock(grid, column, row);
            if (index < records.size()) {
                ImageBufferAppBlock& r = records[index];
                if (r.updateCounter == maxNumUpdates || r.partialBytes > maxUpdateSum) {
                    r.version++;
                    r.updateCounter = 0;
                    r.partialBytes = 0;
                    b.whole = 1;
                }
                else {
                    b.whole = r.updateCounter == 0;
                }
            }
            bool isInner = column + 1 < grid.Columns() && row + 1 < grid.Rows();
            Narrow(isInner ? inner : edge, b, isInner);
            if (b.state) changed.push_back(b);
        }
    }
    return changed;
}

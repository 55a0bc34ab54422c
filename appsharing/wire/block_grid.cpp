#include "appsharing/wire/block_grid.h"

const char* ImageUpdateCheck(const ImageUpdate* u, u32 width, u32 height)
{
    if (u->column >= screenGridColumns || u->row >= screenGridRows) return "outside the grid";
    u32 blockWidth = blockSizeMax;
    u32 blockHeight = blockSizeMax;
    if (width || height) {
        BlockGrid grid(width, height);
        if (u->column >= grid.Columns() || u->row >= grid.Rows()) return "outside the picture";
        blockWidth = grid.BlockWidth(u->column);
        blockHeight = grid.BlockHeight(u->row);
    }
    if (u->x < 0 || u->y < 0 || u->width <= 0 || u->height <= 0) return "bad rectangle";
    // Signed 64-bit sums: the fields come from peers.
    if ((i64)u->x + u->width > (i64)blockWidth || (i64)u->y + u->height > (i64)blockHeight) return "rectangle beyond its block";
    if (u->version > 255 || u->update > 255) return "bad version or update number";
    switch (u->coder) {
    case IMAGE_CODER_SOLID:
        if (u->size != 4) return "solid colour is not 4 bytes";
        break;
    case IMAGE_CODER_PNG:
    case IMAGE_CODER_JPEG:
        if (!u->size) return "no data";
        break;
    default:
        return "unknown coder";
    }
    if (!u->data) return "no data";
    return nullptr;
}

#pragma once
// The coding of one changed rectangle of a block: a solid colour when every pixel has the same
// red, green and blue, else a palette PNG (a truecolour PNG when the palette path fails), and a
// JPEG instead when the PNG needs 0.16 bytes a pixel or more and the JPEG is smaller.
// Source pixels are 32-bit, B, G, R, A in memory, with a stride in pixels. Worker threads.
#include "appsharing/wire/image_update.h"

class IInstanceLog;

// A block picture buffer: max(width, 128) x max(height, 128) x 4 bytes.
size_t BlockPictureCapacity(u32 width, u32 height);

enum class BlockEncodeResult {
    Ok,
    Skipped,   // this block could not be encoded; go on with the next one
    NoMemory,  // no picture buffer: the rest of the picture stays unencoded
};

struct BlockEncoding {
    u32 coder = 0;
    byte* data = nullptr;  // malloc'ed, handed to the update
    u32 size = 0;
};

// The rectangle (x, y, width, height) of pixels; width and height at most 255.
BlockEncodeResult EncodeBlockRect(IInstanceLog* log, const u32* pixels, u32 stride, u32 x, u32 y, u32 width, u32 height,
                                  int jpegQuality, BlockEncoding* out);

// The writers the choice uses, each into a buffer of capacity bytes; 0 when it failed or did not
// fit. Rows of red, green, blue are taken from the source rectangle.
size_t PngWritePalette(IInstanceLog* log, const u32* pixels, u32 stride, u32 width, u32 height, byte* buffer, size_t capacity);
size_t PngWriteTruecolour(IInstanceLog* log, const u32* pixels, u32 stride, u32 width, u32 height, byte* buffer, size_t capacity);
size_t JpegWrite(const u32* pixels, u32 stride, u32 width, u32 height, int quality, byte* buffer, size_t capacity);

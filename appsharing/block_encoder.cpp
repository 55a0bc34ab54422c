#include "appsharing/block_encoder.h"

#include <cstdlib>

#include "appsharing/png_quantizer.h"
#include "appsharing/wire/block_grid.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"

namespace {

constexpr u64 logFlag = LOG_FLAG_SHARING;

// Colour bytes only: the alpha byte is masked.
constexpr u32 colourMask = 0x00ffffff;

bool SolidColour(const u32* pixels, u32 stride, u32 width, u32 height)
{
    u32 first = pixels[0] & colourMask;
    for (u32 y = 0; y < height; y++) {
        const u32* line = pixels + (size_t)y * stride;
        for (u32 x = 0; x < width; x++) {
            if ((line[x] & colourMask) != first) return false;
        }
    }
    return true;
}

}  // namespace

size_t PngWritePalette(IInstanceLog* log, const u32* pixels, u32 stride, u32 width, u32 height, byte* buffer, size_t capacity)
{
    // A rectangle lies inside one block.
    if (!width || !height || width > blockSizeMax || height > blockSizeMax) return 0;
    byte* rgba = (byte*)malloc((size_t)width * height * 4);
    if (!rgba) return 0;
    byte* rows[blockSizeMax];
    for (u32 y = 0; y < height; y++) {
        const u32* line = pixels + (size_t)y * stride;
        byte* out = rgba + (size_t)y * width * 4;
        rows[y] = out;
        for (u32 x = 0; x < width; x++) {
            u32 p = line[x];
            *out++ = (byte)(p >> 16);
            *out++ = (byte)(p >> 8);
            *out++ = (byte)p;
            *out++ = 255;
        }
    }
    MemorySink sink;
    sink.buffer = buffer;
    sink.capacity = capacity;
    size_t written = 0;
    {
        PngQuantizer quantizer(log, rows, width, height, &sink);
        if (quantizer.success) written = sink.written;
    }
    free(rgba);
    return written;
}

size_t BlockPictureCapacity(u32 width, u32 height)
{
    return (size_t)(width > blockSize ? width : blockSize) * (height > blockSize ? height : blockSize) * 4;
}

BlockEncodeResult EncodeBlockRect(IInstanceLog* log, const u32* pixels, u32 stride, u32 x, u32 y, u32 width, u32 height,
                                  int jpegQuality, BlockEncoding* out)
{
    // A rectangle lies inside one block.
    if (!width || !height || width > blockSizeMax || height > blockSizeMax) return BlockEncodeResult::Skipped;
    const u32* origin = pixels + (size_t)y * stride + x;
    if (SolidColour(origin, stride, width, height)) {
        byte* data = (byte*)malloc(4);
        if (!data) return BlockEncodeResult::NoMemory;
        u32 p = origin[0];
        data[0] = (byte)(p >> 24);
        data[1] = (byte)(p >> 16);
        data[2] = (byte)(p >> 8);
        data[3] = (byte)p;
        out->coder = IMAGE_CODER_SOLID;
        out->data = data;
        out->size = 4;
        return BlockEncodeResult::Ok;
    }
    size_t capacity = BlockPictureCapacity(width, height);
    byte* png = (byte*)malloc(capacity);
    if (!png) {
        InstanceLogPrintf(log, logFlag, "PNG: no memory for picMem");
        return BlockEncodeResult::NoMemory;
    }
    size_t pngSize = PngWritePalette(log, origin, stride, width, height, png, capacity);
    if (!pngSize) pngSize = PngWriteTruecolour(log, origin, stride, width, height, png, capacity);
    if (!pngSize) {
        free(png);
        return BlockEncodeResult::Skipped;
    }
    out->coder = IMAGE_CODER_PNG;
    out->data = png;
    out->size = (u32)pngSize;
    if (pngSize * 100 / ((size_t)width * height) < 16) return BlockEncodeResult::Ok;
    byte* jpeg = (byte*)malloc(capacity);
    if (!jpeg) return BlockEncodeResult::Ok;
    size_t jpegSize = JpegWrite(origin, stride, width, height, jpegQuality, jpeg, capacity);
    if (jpegSize && jpegSize < pngSize) {
        free(png);
        out->coder = IMAGE_CODER_JPEG;
        out->data = jpeg;
        out->size = (u32)jpegSize;
    }
    else {
        free(jpeg);
    }
    return BlockEncodeResult::Ok;
}

#include <png.h>
#include <setjmp.h>

#include "appsharing/block_encoder.h"
#include "appsharing/memory_sink.h"
#include "appsharing/png_sink.h"
#include "appsharing/wire/block_grid.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"

namespace {

constexpr u64 logFlag = LOG_FLAG_SHARING;

void TruecolourError(png_structp png, png_const_charp message)
{
    InstanceLogPrintf((IInstanceLog*)png_get_error_ptr(png), logFlag, "ImageBuffer::r-libpng error: %s", message);
    png_longjmp(png, 1);
}

void TruecolourWarning(png_structp png, png_const_charp message)
{
    InstanceLogPrintf((IInstanceLog*)png_get_error_ptr(png), logFlag, "ImageBuffer::r-libpng warning: %s", message);
}

}  // namespace

size_t PngWriteTruecolour(IInstanceLog* log, const u32* pixels, u32 stride, u32 width, u32 height, byte* buffer, size_t capacity)
{
    // A rectangle lies inside one block.
    if (!width || !height || width > blockSizeMax || height > blockSizeMax) return 0;
    MemorySink sink;
    sink.buffer = buffer;
    sink.capacity = capacity;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, log, TruecolourError, TruecolourWarning);
    if (!png) {
        InstanceLogPrintf(log, logFlag, "png_create_write_struct_failed");
        return 0;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        InstanceLogPrintf(log, logFlag, "png_create_info_struct_failed");
        png_destroy_write_struct(&png, nullptr);
        return 0;
    }
    // Changed after setjmp and read after a long jump back.
    png_bytep volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        InstanceLogPrintf(log, logFlag, "setjmp failed");
        png_free(png, rows);
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_set_compression_level(png, 9);
    png_set_compression_mem_level(png, 8);
    png_set_compression_strategy(png, 0);
    png_set_compression_buffer_size(png, 524288);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    size_t rowBytes = (size_t)width * 3;
    rows = (png_bytep)png_malloc(png, rowBytes * height);
    png_bytep out = rows;
    for (u32 y = 0; y < height; y++) {
        const u32* line = pixels + (size_t)y * stride;
        for (u32 x = 0; x < width; x++) {
            u32 p = line[x];
            *out++ = (byte)(p >> 16);
            *out++ = (byte)(p >> 8);
            *out++ = (byte)p;
        }
    }
    png_bytep rowPointers[blockSizeMax];
    for (u32 y = 0; y < height; y++) rowPointers[y] = rows + y * rowBytes;
    png_set_write_fn(png, &sink, PngSinkWrite, nullptr);
    png_set_rows(png, info, rowPointers);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_free(png, rows);
    png_destroy_write_struct(&png, &info);
    return sink.written;
}

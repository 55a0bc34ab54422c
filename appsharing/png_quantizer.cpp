#include "appsharing/png_quantizer.h"

#include <libimagequant.h>
#include <png.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include "appsharing/png_sink.h"

namespace {

constexpr double screenGamma = 0.45455;

void PaletteError(png_structp png, png_const_charp message)
{
    png_longjmp(png, 1);
}

void PaletteWarning(png_structp png, png_const_charp message) {}

}  // namespace

PngQuantizer::PngQuantizer(IInstanceLog* log, byte** rows, u32 width, u32 height, MemorySink* sink)
{
    if (!Quantize(rows, width, height)) return;
    if (!WritePng(width, height, sink)) {
        printf("  error: failed writing image to\n");
        return;
    }
    success = true;
}

void PngQuantizer::Release()
{
    if (image) liq_image_destroy(image);
    image = nullptr;
    if (attributes) liq_attr_destroy(attributes);
    attributes = nullptr;
    free(indexRows);
    indexRows = nullptr;
    free(indexes);
    indexes = nullptr;
}

bool PngQuantizer::Quantize(byte** rgbaRows, u32 width, u32 height)
{
    attributes = liq_attr_create();
    if (!attributes) {
        printf("failed to create attributes...\n");
        return false;
    }
    liq_set_max_colors(attributes, 256);
    image = liq_image_create_rgba_rows(attributes, (void**)rgbaRows, (int)width, (int)height, screenGamma);
    if (!image) return false;
    liq_result* result = nullptr;
    if (liq_image_quantize(image, attributes, &result) != LIQ_OK) return false;
    liq_set_output_gamma(result, screenGamma);
    liq_set_dithering_level(result, 0.0f);
    outputGamma = liq_get_output_gamma(result);
    indexes = (byte*)malloc((size_t)width * height);
    indexRows = (byte**)malloc(sizeof(byte*) * height);
    bool remapped = false;
    if (indexes && indexRows) {
        for (u32 y = 0; y < height; y++) indexRows[y] = indexes + (size_t)y * width;
        remapped = liq_write_remapped_image_rows(result, image, indexRows) == LIQ_OK;
    }
    if (remapped) {
        const liq_palette* p = liq_get_palette(result);
        palette.entries = p->count;
        palette.notOpaque = 0;
        for (u32 i = 0; i < p->count; i++) {
            palette.red[i] = p->entries[i].r;
            palette.green[i] = p->entries[i].g;
            palette.blue[i] = p->entries[i].b;
            palette.alpha[i] = p->entries[i].a;
            if (p->entries[i].a != 255) palette.notOpaque = i + 1;
        }
    }
    liq_result_destroy(result);
    return remapped;
}

bool PngQuantizer::WritePng(u32 width, u32 height, MemorySink* sink)
{
    // The version the headers came with: libpng refuses a structure for a version it is not.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PaletteError, PaletteWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_compression_level(png, 9);
    png_set_compression_mem_level(png, 8);
    png_set_compression_strategy(png, 0);
    png_set_compression_buffer_size(png, 524288);
    png_set_write_fn(png, sink, PngSinkWrite, nullptr);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_VALUE_NONE);
    png_set_gAMA(png, info, outputGamma);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (u32 i = 0; i < palette.entries; i++) {
        colours[i].red = palette.red[i];
        colours[i].green = palette.green[i];
        colours[i].blue = palette.blue[i];
    }
    png_set_PLTE(png, info, colours, (int)palette.entries);
    if (palette.notOpaque) png_set_tRNS(png, info, palette.alpha, (int)palette.notOpaque, nullptr);
    png_write_info(png, info);
    png_set_packing(png);
    png_write_rows(png, indexRows, height);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

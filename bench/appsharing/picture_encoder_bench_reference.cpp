// The reference side: the frames, and each rectangle coded with the libraries' own calls.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <libimagequant.h>
#include <png.h>

#include <cstdlib>
#include <cstring>

#include "bench/appsharing/picture_encoder_bench.h"

namespace {

constexpr u32 benchWidth = 1920;
constexpr u32 benchHeight = 1080;
constexpr u32 benchFrames = 8;

struct Sink {
    std::vector<byte> bytes;
};

void SinkWrite(png_structp png, png_bytep data, png_size_t length)
{
    Sink* s = (Sink*)png_get_io_ptr(png);
    s->bytes.insert(s->bytes.end(), data, data + length);
}

size_t PalettePng(const std::vector<byte>& rgba, u32 w, u32 h)
{
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, 256);
    liq_image* image = liq_image_create_rgba(attr, rgba.data(), (int)w, (int)h, 0.45455);
    liq_result* result = nullptr;
    if (liq_image_quantize(image, attr, &result) != LIQ_OK) abort();
    liq_set_output_gamma(result, 0.45455);
    liq_set_dithering_level(result, 0.0f);
    std::vector<byte> indexes((size_t)w * h);
    liq_write_remapped_image(result, image, indexes.data(), indexes.size());
    const liq_palette* pal = liq_get_palette(result);
    png_color colours[256];
    for (u32 i = 0; i < pal->count; i++) colours[i] = {pal->entries[i].r, pal->entries[i].g, pal->entries[i].b};
    Sink sink;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_compression_level(png, 9);
    png_set_compression_buffer_size(png, 524288);
    png_set_write_fn(png, &sink, SinkWrite, nullptr);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_VALUE_NONE);
    png_set_gAMA(png, info, 0.45455);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, (int)pal->count);
    png_write_info(png, info);
    for (u32 y = 0; y < h; y++) png_write_row(png, indexes.data() + (size_t)y * w);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    liq_result_destroy(result);
    liq_image_destroy(image);
    liq_attr_destroy(attr);
    return sink.bytes.size();
}

size_t Jpeg(const std::vector<byte>& rgb, u32 w, u32 h, int quality)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = w;
    cinfo.image_height = h;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    cinfo.optimize_coding = TRUE;
    jpeg_set_quality(&cinfo, quality, FALSE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < h) {
        JSAMPROW row = (JSAMPROW)rgb.data() + (size_t)cinfo.next_scanline * w * 3;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    free(out);
    return size;
}

}  // namespace

BenchFrames::BenchFrames()
{
    TestPicture desktop(benchWidth, benchHeight, 0xff2d5f8a);
    PaintText(desktop, 60, 60, 900, 900, 1);
    PaintPhoto(desktop, 1000, 100, 800, 500, 2);
    PaintText(desktop, 1000, 650, 800, 380, 3);
    // A window of 576 x 360 (a tenth of the picture) that moves and redraws itself each frame.
    for (u32 i = 0; i < benchFrames; i++) {
        TestPicture p = desktop;
        u32 x = 100 + i * 150;
        u32 y = 80 + (i % 4) * 160;
        PaintText(p, x, y, 576, 200, 10 + i);
        PaintPhoto(p, x, y + 200, 576, 160, 20 + i);
        frames.push_back(std::move(p));
    }
    changes.resize(frames.size());
    for (size_t i = 1; i < frames.size(); i++) {
        std::vector<ImageBufferAppBlock> records = NewBlockRecords(BlockGrid(benchWidth, benchHeight));
        for (ImageBufferAppBlock& r : records) r.updateCounter = 1;  // complete blocks sent: narrow
        PicturePixels now;
        now.pixels = frames[i].pixels.data();
        now.stride = now.width = benchWidth;
        now.height = benchHeight;
        changes[i] = CompareBlocks(now, frames[i - 1].pixels.data(), records, 10, 1 << 20);
    }
    // The first frame's changes wrap around from the last.
    changes[0] = changes[1];
}

size_t ReferenceEncode(const TestPicture& p, const BlockRecord& b, int jpegQuality)
{
    const u32* origin = p.pixels.data() + (size_t)b.y * p.width + b.x;
    u32 first = origin[0] & 0xffffff;
    bool solid = true;
    for (u32 y = 0; y < b.height && solid; y++) {
        for (u32 x = 0; x < b.width; x++) {
            if ((origin[(size_t)y * p.width + x] & 0xffffff) != first) {
                solid = false;
                break;
            }
        }
    }
    if (solid) return 4;
    std::vector<byte> rgba;
    std::vector<byte> rgb;
    rgba.reserve((size_t)b.width * b.height * 4);
    rgb.reserve((size_t)b.width * b.height * 3);
    for (u32 y = 0; y < b.height; y++) {
        for (u32 x = 0; x < b.width; x++) {
            u32 v = origin[(size_t)y * p.width + x];
            byte px[3] = {(byte)(v >> 16), (byte)(v >> 8), (byte)v};
            rgba.insert(rgba.end(), px, px + 3);
            rgba.push_back(255);
            rgb.insert(rgb.end(), px, px + 3);
        }
    }
    size_t png = PalettePng(rgba, b.width, b.height);
    if (png * 100 / ((size_t)b.width * b.height) < 16) return png;
    size_t jpeg = Jpeg(rgb, b.width, b.height, jpegQuality);
    return jpeg < png ? jpeg : png;
}

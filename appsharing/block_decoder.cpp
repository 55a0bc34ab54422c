#include "appsharing/block_decoder.h"

#include <png.h>

#include <cstring>

#include "appsharing/jpeg_error.h"
#include "appsharing/screen_buffer.h"
#include "appsharing/wire/block_grid.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"

namespace {

constexpr u64 logFlag = LOG_FLAG_SHARING;

struct PngSource {
    const byte* data;
    size_t size;
    size_t read;
};

void PngRead(png_structp png, png_bytep out, png_size_t length)
{
    PngSource* s = (PngSource*)png_get_io_ptr(png);
    if (length > s->size - s->read) png_error(png, "truncated");
    memcpy(out, s->data + s->read, length);
    s->read += length;
}

void PngDecodeError(png_structp png, png_const_charp message)
{
    png_longjmp(png, 1);
}

void PngDecodeWarning(png_structp png, png_const_charp message) {}

// RGB(A) of any PNG colour type, scaled to 8 bits, into the rectangle of out.
bool DecodePng(const ImageUpdate* u, u32* out, u32 stride)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngDecodeError, PngDecodeWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source = {u->data, u->size, 0};
    // Rows are decoded into this and copied out only when the whole picture decoded.
    byte* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        free(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, PngRead);
    png_set_user_limits(png, blockSizeMax, blockSizeMax);
    png_read_info(png, info);
    if (png_get_image_width(png, info) != (u32)u->width || png_get_image_height(png, info) != (u32)u->height ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        png_error(png, "size");
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != (size_t)u->width * 3) png_error(png, "row size");
    rows = (byte*)malloc((size_t)u->width * 3 * u->height);
    if (!rows) png_error(png, "memory");
    png_bytep pointers[blockSizeMax];
    for (i32 y = 0; y < u->height; y++) pointers[y] = rows + (size_t)y * u->width * 3;
    png_read_image(png, pointers);
    png_read_end(png, nullptr);
    for (i32 y = 0; y < u->height; y++) {
        const byte* in = pointers[y];
        u32* line = out + (size_t)y * stride;
        for (i32 x = 0; x < u->width; x++, in += 3) line[x] = 0xff000000u | (u32)in[0] << 16 | (u32)in[1] << 8 | in[2];
    }
    free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool DecodeJpeg(const ImageUpdate* u, u32* out, u32 stride)
{
    jpeg_decompress_struct cinfo;
    JpegError error;
    cinfo.err = JpegErrorInit(&error);
    byte* volatile rows = nullptr;
    if (setjmp(error.jump)) {
        free(rows);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, u->data, u->size);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) error.manager.error_exit((j_common_ptr)&cinfo);
    if (cinfo.image_width != (u32)u->width || cinfo.image_height != (u32)u->height) error.manager.error_exit((j_common_ptr)&cinfo);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3 || cinfo.output_width != (u32)u->width) error.manager.error_exit((j_common_ptr)&cinfo);
    rows = (byte*)malloc((size_t)u->width * 3 * u->height);
    if (!rows) error.manager.error_exit((j_common_ptr)&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row[1] = {rows + (size_t)cinfo.output_scanline * u->width * 3};
        jpeg_read_scanlines(&cinfo, row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    for (i32 y = 0; y < u->height; y++) {
        const byte* in = rows + (size_t)y * u->width * 3;
        u32* line = out + (size_t)y * stride;
        for (i32 x = 0; x < u->width; x++, in += 3) line[x] = 0xff000000u | (u32)in[0] << 16 | (u32)in[1] << 8 | in[2];
    }
    free(rows);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

bool DecodeImageUpdate(IInstanceLog* log, const ImageUpdate* u, u32* pixels, u32 width, u32 height)
{
    const char* why = (width && height) ? ImageUpdateCheck(u, width, height) : "no picture size";
    if (!why) {
        u32* origin = pixels + ((size_t)u->row * blockSize + u->y) * width + (size_t)u->column * blockSize + u->x;
        switch (u->coder) {
        case IMAGE_CODER_SOLID: {
            u32 p = (u32)u->data[0] << 24 | (u32)u->data[1] << 16 | (u32)u->data[2] << 8 | u->data[3];
            for (i32 y = 0; y < u->height; y++) {
                for (i32 x = 0; x < u->width; x++) origin[(size_t)y * width + x] = p;
            }
            return true;
        }
        case IMAGE_CODER_PNG:
            if (DecodePng(u, origin, width)) return true;
            why = "bad PNG";
            break;
        default:
            if (DecodeJpeg(u, origin, width)) return true;
            why = "bad JPEG";
            break;
        }
    }
    InstanceLogPrintf(log, logFlag, "DecodeImageUpdate c=%u r=%u v=%u u=%u refused: %s", u->column, u->row, u->version, u->update, why);
    return false;
}

int RenderScreenBuffer(IInstanceLog* log, IScreenBuffer* buffer, u32* pixels, u32 width, u32 height)
{
    int painted = 0;
    for (u32 column = 0; column < screenGridColumns; column++) {
        for (u32 row = 0; row < screenGridRows; row++) {
            for (u32 k = 0; k <= 255; k++) {
                ImageUpdate* u = buffer->GetImageUpdateVersion(column, row, k);
                if (!u) break;
                if (!DecodeImageUpdate(log, u, pixels, width, height)) return -1;
                painted++;
            }
        }
    }
    return painted;
}

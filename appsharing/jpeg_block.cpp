#include "appsharing/block_encoder.h"
#include "appsharing/jpeg_error.h"
#include "appsharing/wire/block_grid.h"

namespace {

struct JpegDestination {
    jpeg_destination_mgr manager;
    byte* buffer;
    size_t capacity;
    size_t written;
};

void DestinationInit(j_compress_ptr cinfo)
{
    JpegDestination* d = (JpegDestination*)cinfo->dest;
    d->manager.next_output_byte = d->buffer;
    d->manager.free_in_buffer = d->capacity;
}

// Output that needs more room than the buffer fails the attempt (the PNG stays).
boolean DestinationFull(j_compress_ptr cinfo)
{
    longjmp(((JpegError*)cinfo->err)->jump, 1);
}

void DestinationTerm(j_compress_ptr cinfo)
{
    JpegDestination* d = (JpegDestination*)cinfo->dest;
    d->written = d->capacity - d->manager.free_in_buffer;
}

}  // namespace

size_t JpegWrite(const u32* pixels, u32 stride, u32 width, u32 height, int quality, byte* buffer, size_t capacity)
{
    // A rectangle lies inside one block.
    if (!width || !height || width > blockSizeMax || height > blockSizeMax) return 0;
    jpeg_compress_struct cinfo;
    JpegError error;
    JpegDestination destination;
    destination.manager.init_destination = DestinationInit;
    destination.manager.empty_output_buffer = DestinationFull;
    destination.manager.term_destination = DestinationTerm;
    destination.buffer = buffer;
    destination.capacity = capacity;
    destination.written = 0;
    JSAMPLE row[3 * blockSizeMax];
    cinfo.err = JpegErrorInit(&error);
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&cinfo);
        return 0;
    }
    jpeg_create_compress(&cinfo);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    cinfo.optimize_coding = TRUE;
    cinfo.dest = &destination.manager;
    jpeg_set_quality(&cinfo, quality, FALSE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const u32* line = pixels + (size_t)cinfo.next_scanline * stride;
        JSAMPLE* out = row;
        for (u32 x = 0; x < width; x++) {
            u32 p = line[x];
            *out++ = (JSAMPLE)(p >> 16);
            *out++ = (JSAMPLE)(p >> 8);
            *out++ = (JSAMPLE)p;
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return destination.written;
}

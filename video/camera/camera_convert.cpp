#include "video/camera/camera_convert.h"

#include <cstring>

namespace {

unsigned Rotation(unsigned rotation)
{
    return rotation == 90 || rotation == 180 || rotation == 270 ? rotation : 0;
}

bool Sideways(unsigned rotation)
{
    return rotation == 90 || rotation == 270;
}

// Walks the destination in rows and calls put(dstOffset, srcOffset) per sample, with offsets in
// samples of the cropped source area (row pitch srcPitch) and of the destination.
template <class Put>
bool CropRotate(int srcWidth, int srcHeight, int srcPitch, int dstWidth, int dstHeight, int dstPitch,
                unsigned rotation, Put put)
{
    rotation = Rotation(rotation);
    int areaWidth = Sideways(rotation) ? dstHeight : dstWidth;
    int areaHeight = Sideways(rotation) ? dstWidth : dstHeight;
    if (dstWidth <= 0 || dstHeight <= 0 || areaWidth > srcWidth || areaHeight > srcHeight) return false;
    const ptrdiff_t pitch = srcPitch;
    const ptrdiff_t origin = (ptrdiff_t)((srcHeight - areaHeight) / 2) * pitch + (srcWidth - areaWidth) / 2;
    for (int y = 0; y < dstHeight; y++) {
        const ptrdiff_t row = (ptrdiff_t)y * dstPitch;
        switch (rotation) {
        case 0:
            for (int x = 0; x < dstWidth; x++) put(row + x, origin + y * pitch + x);
            break;
        case 180:
            for (int x = 0; x < dstWidth; x++)
                put(row + x, origin + (dstHeight - 1 - y) * pitch + (dstWidth - 1 - x));
            break;
        case 90:  // source row r, column c -> destination column r, row dstHeight-1-c
            for (int x = 0; x < dstWidth; x++) put(row + x, origin + x * pitch + (dstHeight - 1 - y));
            break;
        default:  // 270: source row r, column c -> destination column dstWidth-1-r, row c
            for (int x = 0; x < dstWidth; x++) put(row + x, origin + (dstWidth - 1 - x) * pitch + y);
            break;
        }
    }
    return true;
}

int Luma(int r, int g, int b)
{
    return ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
}

byte Cb(int r, int g, int b)
{
    return (byte)(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
}

byte Cr(int r, int g, int b)
{
    return (byte)(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

// R, G and B at byte offsets of a 4-byte pixel.
template <int R, int G, int B>
void ConvertRgb4(byte* dstY, byte* dstCb, byte* dstCr, int dstPitch, const byte* src, int srcPitch, int width,
                 int height)
{
    const int chromaPitch = (dstPitch + 1) / 2;
    for (int y = 0; y < height; y++) {
        const byte* s = src + (ptrdiff_t)y * srcPitch;
        byte* d = dstY + (ptrdiff_t)y * dstPitch;
        for (int x = 0; x < width; x++, s += 4) d[x] = (byte)Luma(s[R], s[G], s[B]);
        if (y & 1) continue;
        s = src + (ptrdiff_t)y * srcPitch;
        byte* cb = dstCb + (ptrdiff_t)(y / 2) * chromaPitch;
        byte* cr = dstCr + (ptrdiff_t)(y / 2) * chromaPitch;
        for (int x = 0; x < width; x += 2, s += 8) {
            cb[x / 2] = Cb(s[R], s[G], s[B]);
            cr[x / 2] = Cr(s[R], s[G], s[B]);
        }
    }
}

}  // namespace

bool CameraCropRotate(int srcWidth, int srcHeight, int srcPitch, const byte* src, int dstWidth, int dstHeight,
                      int dstPitch, byte* dst, unsigned rotation)
{
    return CropRotate(srcWidth, srcHeight, srcPitch, dstWidth, dstHeight, dstPitch, rotation,
                      [&](ptrdiff_t d, ptrdiff_t s) { dst[d] = src[s]; });
}

bool CameraCropRotateSplit(int srcWidth, int srcHeight, int srcPitch, const byte* src, int dstWidth, int dstHeight,
                           int dstPitch, byte* dstFirst, byte* dstSecond, unsigned rotation)
{
    return CropRotate(srcWidth, srcHeight, srcPitch, dstWidth, dstHeight, dstPitch, rotation,
                      [&](ptrdiff_t d, ptrdiff_t s) {
                          dstFirst[d] = src[2 * s];
                          dstSecond[d] = src[2 * s + 1];
                      });
}

void CameraConvertRGB32ToI420(byte* dstY, byte* dstCb, byte* dstCr, int dstPitch, const byte* src, int srcPitch,
                              int width, int height)
{
    ConvertRgb4<1, 2, 3>(dstY, dstCb, dstCr, dstPitch, src, srcPitch, width, height);
}

void CameraConvertRGBAToI420(byte* dstY, byte* dstCb, byte* dstCr, int dstPitch, const byte* src, int srcPitch,
                             int width, int height)
{
    ConvertRgb4<0, 1, 2>(dstY, dstCb, dstCr, dstPitch, src, srcPitch, width, height);
}

void CameraConvertYUYVToI420(byte* dstY, byte* dstCb, byte* dstCr, int dstPitch, const byte* src, int srcPitch,
                             int width, int height)
{
    const int chromaPitch = (dstPitch + 1) / 2;
    for (int y = 0; y < height; y++) {
        const byte* s = src + (ptrdiff_t)y * srcPitch;
        byte* d = dstY + (ptrdiff_t)y * dstPitch;
        for (int x = 0; x < width; x++) d[x] = s[2 * x];
        if (y & 1) continue;
        byte* cb = dstCb + (ptrdiff_t)(y / 2) * chromaPitch;
        byte* cr = dstCr + (ptrdiff_t)(y / 2) * chromaPitch;
        for (int x = 0; x < width; x += 2) {
            cb[x / 2] = s[2 * x + 1];
            cr[x / 2] = s[2 * x + 3];
        }
    }
}

void CopySubsampled32(byte* dst, int dstPitch, int width, int height, const byte* src, int srcPitch, int srcWidth,
                      int srcHeight)
{
    if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return;
    const int sv = srcHeight / height, rv = srcHeight % height;
    const int sh = srcWidth / width, rh = srcWidth % width;
    const ptrdiff_t dstStep = dstPitch & ~3, srcStep = (ptrdiff_t)sv * (srcPitch & ~3);
    const byte* s = src + (ptrdiff_t)(rv / 2) * srcPitch + (ptrdiff_t)((rh / 2) & ~1) * 2;
    for (int y = 0; y < height; y++, dst += dstStep, s += srcStep)
        for (int x = 0; x < width; x += 2)
            std::memcpy(dst + 2 * x, s + (ptrdiff_t)(x / 2) * sh * 4, x + 1 < width ? 4 : 2);
}

void CopySubsampled24(byte* dst, int dstPitch, int width, int height, const byte* src, int srcPitch, int srcWidth,
                      int srcHeight)
{
    if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return;
    const int sv = srcHeight / height, rv = srcHeight % height;
    const int sh = srcWidth / width, rh = srcWidth % width;
    const byte* s = src + (ptrdiff_t)(rv / 2) * srcPitch + (ptrdiff_t)(rh / 2) * 3;
    for (int y = 0; y < height; y++, dst += dstPitch, s += (ptrdiff_t)sv * srcPitch)
        for (int x = 0; x < width; x++) std::memcpy(dst + 3 * x, s + (ptrdiff_t)x * sh * 3, 3);
}

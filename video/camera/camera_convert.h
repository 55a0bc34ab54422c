#pragma once
// Plain conversions of raw 8-bit camera memory into I420 pictures, and the two shrinking copies
// of packed pictures. No allocation, no state. Sizes and pitches are in pixels and bytes.
//
// I420 here: Y of width x height, Cb and Cr of (width+1)/2 x (height+1)/2 (an odd last row or
// column gets chroma of its own), chroma pitch (luma pitch+1)/2.
#include "sdk/common/base/types.h"

// Rotations are counter-clockwise: 0, 90, 180 or 270; anything else is 0.
enum : unsigned { CAMERA_ROTATE_0 = 0, CAMERA_ROTATE_90 = 90, CAMERA_ROTATE_180 = 180, CAMERA_ROTATE_270 = 270 };

// One plane, the centre of src cropped to the destination (its sides swapped for 90 and 270)
// and rotated into dst. False, with nothing written, when the destination asks for more than
// the source has.
bool CameraCropRotate(int srcWidth, int srcHeight, int srcPitch, const byte* src, int dstWidth, int dstHeight,
                      int dstPitch, byte* dst, unsigned rotation);
// The same for a plane of interleaved byte pairs (source sizes and pitch counted in pairs): the
// first byte of each pair goes to dstFirst, the second to dstSecond.
bool CameraCropRotateSplit(int srcWidth, int srcHeight, int srcPitch, const byte* src, int dstWidth, int dstHeight,
                           int dstPitch, byte* dstFirst, byte* dstSecond, unsigned rotation);

// Packed pictures to I420, studio range BT.601. src is the first pixel of the area of
// width x height; dstPitch is the luma pitch. Chroma is that of the top-left pixel of each 2x2
// block (of the even row of each row pair for 'yuvs').
// 32-bit A, R, G, B bytes.
void CameraConvertRGB32ToI420(byte* dstY, byte* dstCb, byte* dstCr, int dstPitch, const byte* src, int srcPitch,
                              int width, int height);
// 32-bit R, G, B, A bytes.
void CameraConvertRGBAToI420(byte* dstY, byte* dstCb, byte* dstCr, int dstPitch, const byte* src, int srcPitch,
                             int width, int height);
// Y0, Cb, Y1, Cr per pixel pair; the area covers (width+1)/2 pairs per row.
void CameraConvertYUYVToI420(byte* dstY, byte* dstCb, byte* dstCr, int dstPitch, const byte* src, int srcPitch,
                             int width, int height);

// Shrinks a picture of 2 bytes per pixel to width x height by taking every n-th pixel pair of
// every m-th row from the centred area, moving 32-bit units (an odd width gets one last pixel).
void CopySubsampled32(byte* dst, int dstPitch, int width, int height, const byte* src, int srcPitch, int srcWidth,
                      int srcHeight);
// The same for 3 bytes per pixel, pixel by pixel.
void CopySubsampled24(byte* dst, int dstPitch, int width, int height, const byte* src, int srcPitch, int srcWidth,
                      int srcHeight);

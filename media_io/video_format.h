#pragma once
// The description of one video frame; whoever keeps one copies it whole.
#include "sdk/common/base/types.h"

// Pixel formats.
enum VideoPixelFormat { VIDEO_FORMAT_RGB24 = 1, VIDEO_FORMAT_YUV422 = 4, VIDEO_FORMAT_I420 = 7, VIDEO_FORMAT_CODED = 8 };

struct VideoFormat {
    i32 planeWidth;
    i32 planeHeight;  // with stride it locates the chroma planes of I420 data
    i32 width;
    i32 height;
    i32 stride;       // bytes of one luma row
    i32 bitrate;      // bit/s
    i32 bitrateKbps;
    i32 frameSize;    // I420: height * (stride + stride / 2)
    byte hd;
    byte appSharing;
    i32 format;
    i32 screenSource;
    i32 fpsNum;
    i32 fpsDen;
    i32 aspectX;
    i32 aspectY;
};

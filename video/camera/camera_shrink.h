#pragma once
// The reduced picture the local encoder gets while high-definition pictures go to the remote
// one: a 24-bit (B, G, R) or packed 4:2:2 ('yuvs') camera frame shrunk to 320x240 by the
// centred subsampling copies, then made I420, the only pictures the encoders take.
#include <vector>

#include "media_io/video_format.h"
#include "sdk/common/base/types.h"

constexpr int cameraShrinkWidth = 320, cameraShrinkHeight = 240;

// False, with nothing made, for another pixel format or a frame shorter than its rows, its
// stride narrower than its pixels, or smaller than the reduced picture.
bool CameraShrinkToI420(const byte* data, size_t length, const VideoFormat& format, std::vector<byte>* picture,
                        VideoFormat* reduced);

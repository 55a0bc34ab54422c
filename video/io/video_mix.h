#pragma once
// The picture a conference channel sends: the local camera's I420 picture on the left, one other
// participant's last picture on the right, each vertically centred on a dark grey ground.
#include <cstddef>

#include "media_io/video_format.h"

struct MixSource {
    const void* data;
    size_t len;
    const VideoFormat* format;
};

// The size of the mix: both widths side by side (the camera's twice without a second picture),
// the larger height. False when a size is not positive or the sum is out of range.
bool MixSize(const VideoFormat* left, const VideoFormat* right, int* width, int* height);

// Bytes of the mix buffer of that size (the luma plane and room for the chroma planes).
inline size_t MixBufferSize(int width, int height) { return (size_t)width * (size_t)height * 2; }

// Composes left (rows taken from the middle of its plane when the plane is taller than the
// picture; chroma planes after planeHeight rows of stride) and right (null for none; its chroma
// follows its luma rows) into dst, an I420 picture of width x height with stride width. False,
// with dst untouched, when a picture does not lie within its buffer or does not fit the mix.
bool MixPictures(void* dst, size_t dstLen, int width, int height, const MixSource& left, const MixSource* right);

#pragma once
// Test pictures for the video coders: a moving I420 pattern and the PSNR of a picture against it.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "sdk/common/base/types.h"

// Frame n of a pattern that moves: diagonal gradients shifted by n, a bright box crossing the
// picture, smooth chroma. stride >= width; planes as the transcoding slots lay them out.
inline std::vector<byte> MovingPicture(int width, int height, int stride, int n)
{
    std::vector<byte> f((size_t)height * (size_t)stride + 2 * (size_t)(stride / 2) * (size_t)((height + 1) / 2));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            int v = (x + 2 * y + 3 * n) % 200 + 28;
            int bx = (n * 4) % width;
            if (x >= bx && x < bx + width / 8 && y >= height / 3 && y < height / 3 + height / 6) v = 235;
            f[(size_t)y * (size_t)stride + (size_t)x] = (byte)v;
        }
    byte* cb = f.data() + (size_t)height * (size_t)stride;
    byte* cr = cb + (size_t)(stride / 2) * (size_t)(height / 2);
    for (int y = 0; y < height / 2; y++)
        for (int x = 0; x < width / 2; x++) {
            cb[(size_t)y * (size_t)(stride / 2) + (size_t)x] = (byte)(128 + (x - n) % 40);
            cr[(size_t)y * (size_t)(stride / 2) + (size_t)x] = (byte)(100 + (y + n) % 50);
        }
    return f;
}

// PSNR of the luma plane of got (gotStride) against want (wantStride), in dB.
inline double LumaPsnr(const byte* want, int wantStride, const byte* got, int gotStride, int width, int height)
{
    double se = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            int d = want[(size_t)y * (size_t)wantStride + (size_t)x] - got[(size_t)y * (size_t)gotStride + (size_t)x];
            se += d * d;
        }
    double mse = se / ((double)width * height);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// A malloc'ed copy, as the transcoding entry takes frames.
inline byte* MallocCopy(const std::vector<byte>& v)
{
    byte* p = (byte*)malloc(v.empty() ? 1 : v.size());
    for (size_t i = 0; i < v.size(); i++) p[i] = v[i];
    return p;
}

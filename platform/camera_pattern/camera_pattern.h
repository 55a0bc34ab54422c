#pragma once
// The simulated cameras' picture: a moving pattern with the frame number drawn in as a row of
// dark and light blocks (a shade of its own per position) across the middle of the picture, readable back from any copy of it
// that kept the centre (crops to another aspect, scaling, lossy coding). Tests link this to read
// the counter from decoded frames.
#include "sdk/common/base/types.h"

// Bits of the counter, then check bits over it.
constexpr int cameraPatternCounterBits = 16;
constexpr int cameraPatternCheckBits = 8;

// The pattern's Y, Cb and Cr at pixel (x, y) of frame n of a width x height picture.
struct CameraPatternSample {
    byte y, cb, cr;
};
CameraPatternSample CameraPatternAt(int x, int y, int width, int height, u32 n);
// The same for the width pixels of row y at once, as a camera fills its picture.
void CameraPatternRow(int y, int width, int height, u32 n, CameraPatternSample* row);

// True for the rows of a picture of that height that hold the counter's blocks (a flash of the
// simulated cameras leaves them, so that a flashed picture still reads).
bool CameraPatternBandRow(int y, int height);

// Frame n as I420 (chroma (width+1)/2 x (height+1)/2).
void CameraPatternDrawI420(byte* y, int yPitch, byte* cb, byte* cr, int chromaPitch, int width, int height, u32 n);

// The frame number (modulo 2^16) of a luma plane; false when the blocks do not read as a
// counter and its check.
bool CameraPatternReadCounter(const byte* y, int pitch, int width, int height, u32* counter);

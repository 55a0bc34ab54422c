#pragma once
// Coded pictures of the simulated cameras' pattern, as the in-session side would send its own:
// count VP8 frames (the first a key frame) of width x height whose counters start at first.
#include <vector>

#include "sdk/common/base/types.h"

std::vector<std::vector<byte>> PatternVp8Frames(int width, int height, u32 first, int count);

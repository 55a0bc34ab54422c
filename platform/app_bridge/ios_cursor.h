#pragma once
// The pointer that application sharing draws into its pictures: the pointing-hand cursor as an
// image and its hot spot in the image's pixels. The shell fills both once, before the core
// thread starts; they are only read afterwards.
#include <vector>

#include "platform/app_bridge/ios_bridge.h"

struct IosCursorImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;  // 8 bits per sample, rows top down
};

extern const IosCursorImage* ios_cursor_image;  // null until filled
extern IosPoint ios_cursor_hotspot;

#pragma once
// The simulated desktop's state, shared by the stand-in's files.
#include <map>
#include <mutex>

#include "platform/core_graphics/core_graphics_testing.h"

struct CGImage {
    int references = 1;
    size_t width = 0;
    size_t height = 0;
    size_t bytesPerRow = 0;
    CGBitmapInfo info = 0;
    std::vector<uint8_t> bytes;
};

struct CGContext {
    size_t width = 0;
    size_t height = 0;
    CGBitmapInfo info = 0;
    std::vector<uint32_t> pixels;
};

struct SimDisplay {
    uint32_t width = 0;
    uint32_t height = 0;
    SimPicture picture;
};

struct SimWindow {
    CGWindowInfo info;
    SimPicture picture;
    bool minimized = false;
};

struct SimDesktop {
    std::mutex lock;
    std::map<CGDirectDisplayID, SimDisplay> displays;
    std::vector<SimWindow> windows;  // front to back
    std::map<int, std::string> processes;
};

SimDesktop& Desktop();
CGImageRef ImageOfPicture(const SimPicture& picture);
// picture scaled to width x height (nearest pixel).
SimPicture ScalePicture(const SimPicture& picture, uint32_t width, uint32_t height);

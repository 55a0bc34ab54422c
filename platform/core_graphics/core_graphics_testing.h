#pragma once
// The simulated desktop behind the CoreGraphics stand-in: displays and windows with pictures a
// test scripts, processes with executable paths, and the Carbon application events.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core_graphics/core_graphics.h"

// A picture of 32-bit pixels, B, G, R, A in memory (0xAARRGGBB as words), rows top down.
struct SimPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;
};

// Removes every display, window and process.
void CgSimReset();
// Adds or replaces a display of width x height pixels whose picture is picture (scaled to the
// display's pixels when its size differs).
void CgSimSetDisplay(CGDirectDisplayID display, uint32_t width, uint32_t height, const SimPicture& picture);
void CgSimRemoveDisplay(CGDirectDisplayID display);
// Adds or replaces a window in front of all others.
void CgSimSetWindow(const CGWindowInfo& info, const SimPicture& picture);
void CgSimSetWindowPicture(CGWindowID window, const SimPicture& picture);
void CgSimMoveWindow(CGWindowID window, CGRect bounds);
// A minimized window stays listed (off screen) and gives no image.
void CgSimMinimizeWindow(CGWindowID window, bool minimized);
void CgSimRemoveWindow(CGWindowID window);
void CgSimSetProcessPath(int pid, const std::string& path);

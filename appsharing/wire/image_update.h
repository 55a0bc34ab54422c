#pragma once
// One block update of a shared picture: the coded pixels of a rectangle inside one 128-pixel
// block of the grid, numbered by the block's version and the update within that version.
#include <cstdlib>

#include "sdk/common/base/types.h"

// Coder numbers of an update.
enum : u32 {
    IMAGE_CODER_PNG = 0,    // palette or truecolour PNG
    IMAGE_CODER_JPEG = 1,
    IMAGE_CODER_SOLID = 2,  // 4 bytes A, R, G, B
};

// The grid the screen buffer keeps: 30 columns of 17 rows of blocks.
constexpr u32 screenGridColumns = 30;
constexpr u32 screenGridRows = 17;

struct ImageUpdate {
    ImageUpdate() = default;
    ImageUpdate(const ImageUpdate&) = delete;
    ImageUpdate& operator=(const ImageUpdate&) = delete;
    ~ImageUpdate() { free(data); }

    u32 column = 0;   // 0-29
    u32 row = 0;      // 0-16
    i32 x = 0;        // rectangle inside the block, in pixels
    i32 y = 0;
    i32 width = 0;
    i32 height = 0;
    u32 version = 0;  // 0-255
    u32 update = 0;   // 0: the complete block of the version
    u32 coder = 0;
    byte* data = nullptr;  // malloc'ed, owned
    u32 size = 0;
    u32 reserved[3] = {0, 0, 0};
};

// A copy of update with its own data (null when the data cannot be allocated).
ImageUpdate* ImageUpdateCopy(const ImageUpdate* update);

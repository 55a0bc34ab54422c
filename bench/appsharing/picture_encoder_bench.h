#pragma once
// The desktop both sides of the benchmark encode: frames of 1920 x 1080 in which a tenth of the
// picture changes from one frame to the next, and the changed rectangles of each frame.
#include <vector>

#include "appsharing/block_records.h"
#include "test/appsharing/test_pictures.h"

struct BenchFrames {
    BenchFrames();
    std::vector<TestPicture> frames;
    // Per frame (against the one before), the rectangles the differencing found.
    std::vector<std::vector<BlockRecord>> changes;
};

// The reference: the coding our path chose, written by the libraries called directly; returns
// the bytes written.
size_t ReferenceEncode(const TestPicture& p, const BlockRecord& b, int jpegQuality);

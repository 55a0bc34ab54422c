#pragma once
// The remote-desktop client's view of a video stream the program has it show. This stand-in has
// one when HUBLIO_VIDEO_VIEW names a file: the luma plane of every picture shown is appended to
// it (width, height and bytes per row as little-endian 32-bit numbers, then the rows), one write
// per picture, so the pictures of several streams stay whole. Without it no stream is shown.
#include <memory>

#include "sdk/common/base/types.h"

class RenderView {
public:
    // The view, or null when this machine shows no streams (or its file cannot be made, which is
    // named on standard error).
    static std::shared_ptr<RenderView> Open();
    ~RenderView();

    // One decoded picture: its luma rows of stride bytes.
    void Show(const byte* luma, int width, int height, int stride);

private:
    explicit RenderView(int fd) : fd(fd) {}
    int fd;
};

#pragma once
// What a receiving side does with a shared picture: every update the sending screen buffer
// announces is copied into a second screen buffer, which is then painted into pixels.
#include "appsharing/block_decoder.h"
#include "appsharing/screen_buffer.h"
#include "test/appsharing/test_pictures.h"

class ScreenRelay : public IScreenSink {
public:
    ScreenRelay(IScreenBuffer* from, IScreenBuffer* to) : from(from), to(to) {}
    void ImageVersionAdded(u32 column, u32 row, u32 version) override { Copy(column, row, 0); }
    void LowQualityImageAdded() override {}
    void ImageUpdateAdded(u32 column, u32 row, u32 update) override { Copy(column, row, update); }
    void UpdateAppResolution(u32 w, u32 h) override
    {
        width = w;
        height = h;
        to->UpdateAppResolution(w, h);
    }

    void Copy(u32 column, u32 row, u32 update)
    {
        ImageUpdate* u = from->GetImageUpdateVersion(column, row, update);
        if (u) to->AddImageUpdate(ImageUpdateCopy(u));
        copied++;
    }

    // The receiver's picture, painted from its stored updates.
    TestPicture Render() const
    {
        TestPicture p(width, height, 0);
        rendered = RenderScreenBuffer(nullptr, to, p.pixels.data(), width, height);
        return p;
    }

    IScreenBuffer* from;
    IScreenBuffer* to;
    u32 width = 0;
    u32 height = 0;
    int copied = 0;
    mutable int rendered = 0;
};

// Whether the colours of two pictures of one size are equal.
inline bool SameColours(const TestPicture& a, const TestPicture& b)
{
    if (a.width != b.width || a.height != b.height) return false;
    for (size_t i = 0; i < a.pixels.size(); i++) {
        if ((a.pixels[i] ^ b.pixels[i]) & 0xffffff) return false;
    }
    return true;
}

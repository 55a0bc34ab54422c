#pragma once
// Pictures of 32-bit pixels (B, G, R, A in memory, so 0xAARRGGBB as words) with the content a
// shared screen has: flat areas, text-like strokes in few colours, and photograph-like noise.
#include <cstdint>
#include <vector>

struct TestPicture {
    TestPicture(uint32_t w, uint32_t h, uint32_t fill = 0xffffffff) : width(w), height(h), pixels((size_t)w * h, fill) {}
    uint32_t& At(uint32_t x, uint32_t y) { return pixels[(size_t)y * width + x]; }
    uint32_t width;
    uint32_t height;
    std::vector<uint32_t> pixels;
};

// A deterministic generator (xorshift), so every run sees the same pictures.
struct TestRandom {
    uint32_t state;
    explicit TestRandom(uint32_t seed) : state(seed ? seed : 1) {}
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

// Dark "text" strokes of 3 colours on a light background over the rectangle.
inline void PaintText(TestPicture& p, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, uint32_t seed)
{
    static const uint32_t ink[3] = {0xff202020, 0xff1a4d8f, 0xff8f1a1a};
    TestRandom r(seed);
    for (uint32_t y = y0; y < y0 + h; y++) {
        for (uint32_t x = x0; x < x0 + w; x++) p.At(x, y) = 0xfff4f4f0;
    }
    for (uint32_t line = y0 + 4; line + 10 < y0 + h; line += 14) {
        for (uint32_t x = x0 + 4; x + 2 < x0 + w;) {
            uint32_t glyph = 3 + r.Next() % 6;
            uint32_t colour = ink[r.Next() % 3];
            for (uint32_t gx = x; gx < x + glyph && gx < x0 + w; gx++) {
                for (uint32_t gy = line; gy < line + 9; gy++) {
                    if (r.Next() % 3 == 0) p.At(gx, gy) = colour;
                }
            }
            x += glyph + 2 + (r.Next() % 5 == 0 ? 5 : 0);
        }
    }
}

// A smooth colour gradient with noise: many colours, as a photograph has.
inline void PaintPhoto(TestPicture& p, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, uint32_t seed)
{
    TestRandom r(seed);
    for (uint32_t y = y0; y < y0 + h; y++) {
        for (uint32_t x = x0; x < x0 + w; x++) {
            uint32_t n = r.Next();
            // Gradients up to 240 and noise below 16: no channel wraps.
            uint32_t red = x * 240 / (x0 + w) + (n & 15);
            uint32_t green = y * 240 / (y0 + h) + ((n >> 4) & 15);
            uint32_t blue = (x + y) * 120 / (x0 + w + y0 + h) + ((n >> 8) & 15);
            p.At(x, y) = 0xff000000u | red << 16 | green << 8 | blue;
        }
    }
}

// The block coding choice and its pictures, read back through libpng and libjpeg directly.
#include "appsharing/block_encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "appsharing/block_decoder.h"
#include "test/appsharing/test_pictures.h"

namespace {

constexpr int jpegQuality = 75;
// JPEG of the photograph-like blocks at quality 75 stays above this (measured about 34.6 dB).
constexpr double jpegPsnrFloor = 30.0;

struct Encoded {
    BlockEncodeResult result;
    BlockEncoding coding;
    ~Encoded() { free(coding.data); }
};

void Encode(const TestPicture& p, u32 x, u32 y, u32 w, u32 h, Encoded* e)
{
    e->result = EncodeBlockRect(nullptr, p.pixels.data(), p.width, x, y, w, h, jpegQuality, &e->coding);
}

// Decodes the coding as the rectangle of a w x h update into a picture of its own.
TestPicture Decode(const BlockEncoding& c, u32 w, u32 h)
{
    ImageUpdate u;
    u.width = (i32)w;
    u.height = (i32)h;
    u.coder = c.coder;
    u.data = c.data;
    u.size = c.size;
    TestPicture out(w < 128 ? 128 : w, h < 128 ? 128 : h, 0);
    EXPECT_TRUE(DecodeImageUpdate(nullptr, &u, out.pixels.data(), out.width, out.height));
    u.data = nullptr;
    return out;
}

double Psnr(const TestPicture& a, u32 ax, u32 ay, const TestPicture& b, u32 w, u32 h)
{
    double sum = 0;
    for (u32 y = 0; y < h; y++) {
        for (u32 x = 0; x < w; x++) {
            u32 p = a.pixels[(size_t)(ay + y) * a.width + ax + x];
            u32 q = b.pixels[(size_t)y * b.width + x];
            for (int s = 0; s < 24; s += 8) {
                double d = (double)((p >> s) & 255) - (double)((q >> s) & 255);
                sum += d * d;
            }
        }
    }
    double mse = sum / (3.0 * w * h);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

bool SameColours(const TestPicture& a, u32 ax, u32 ay, const TestPicture& b, u32 w, u32 h)
{
    for (u32 y = 0; y < h; y++) {
        for (u32 x = 0; x < w; x++) {
            if ((a.pixels[(size_t)(ay + y) * a.width + ax + x] ^ b.pixels[(size_t)y * b.width + x]) & 0xffffff) return false;
        }
    }
    return true;
}

bool HasChunk(const BlockEncoding& c, const char* type)
{
    for (size_t at = 8; at + 8 <= c.size;) {
        u32 length = (u32)c.data[at] << 24 | (u32)c.data[at + 1] << 16 | (u32)c.data[at + 2] << 8 | c.data[at + 3];
        if (!memcmp(c.data + at + 4, type, 4)) return true;
        at += 12 + (size_t)length;
    }
    return false;
}

TEST(BlockEncoderTest, UniformRectangleIsSolidColourWhateverItsAlpha)
{
    TestPicture p(300, 300, 0x80336699);
    p.At(200, 200) = 0x00336699;  // another alpha, same colour
    Encoded e;
    Encode(p, 10, 10, 255, 255, &e);
    ASSERT_EQ(e.result, BlockEncodeResult::Ok);
    EXPECT_EQ(e.coding.coder, IMAGE_CODER_SOLID);
    ASSERT_EQ(e.coding.size, 4u);
    EXPECT_EQ(std::string((char*)e.coding.data, 4), std::string("\x80\x33\x66\x99", 4));
}

TEST(BlockEncoderTest, TextIsAPalettePngBelowTheJpegThresholdAndExact)
{
    TestPicture p(128, 128);
    PaintText(p, 0, 0, 128, 128, 7);
    Encoded e;
    Encode(p, 0, 0, 128, 128, &e);
    ASSERT_EQ(e.result, BlockEncodeResult::Ok);
    EXPECT_EQ(e.coding.coder, IMAGE_CODER_PNG);
    EXPECT_LT(e.coding.size * 100 / (128 * 128), 16u);
    ASSERT_GT(e.coding.size, 25u);
    EXPECT_EQ(e.coding.data[25], 3) << "colour type palette";
    EXPECT_FALSE(HasChunk(e.coding, "tRNS")) << "only opaque colours";
    EXPECT_TRUE(HasChunk(e.coding, "gAMA"));
    EXPECT_TRUE(HasChunk(e.coding, "sRGB"));
    TestPicture d = Decode(e.coding, 128, 128);
    EXPECT_TRUE(SameColours(p, 0, 0, d, 128, 128));
}

TEST(BlockEncoderTest, PhotographIsAJpegAboveThePsnrFloor)
{
    TestPicture p(255, 200);
    PaintPhoto(p, 0, 0, 255, 200, 3);
    Encoded e;
    Encode(p, 20, 30, 200, 150, &e);
    ASSERT_EQ(e.result, BlockEncodeResult::Ok);
    EXPECT_EQ(e.coding.coder, IMAGE_CODER_JPEG);
    TestPicture d = Decode(e.coding, 200, 150);
    EXPECT_GT(Psnr(p, 20, 30, d, 200, 150), jpegPsnrFloor);
}

// The palette path's fallback: an RGB PNG, read back bit for bit.
TEST(BlockEncoderTest, TruecolourPngIsExact)
{
    TestPicture p(128, 130);
    PaintPhoto(p, 0, 0, 128, 130, 11);
    size_t capacity = BlockPictureCapacity(128, 130);
    BlockEncoding c;
    c.coder = IMAGE_CODER_PNG;
    c.data = (byte*)malloc(capacity);
    c.size = (u32)PngWriteTruecolour(nullptr, p.pixels.data(), p.width, 128, 130, c.data, capacity);
    ASSERT_GT(c.size, 0u);
    EXPECT_EQ(c.data[25], 2) << "colour type RGB";
    TestPicture d = Decode(c, 128, 130);
    EXPECT_TRUE(SameColours(p, 0, 0, d, 128, 130));
    free(c.data);
}

// A buffer too small for the picture fails the writer instead of overrunning it.
TEST(BlockEncoderTest, WritersFailWhenTheBufferIsFull)
{
    TestPicture p(128, 128);
    PaintPhoto(p, 0, 0, 128, 128, 5);
    byte small[512];
    EXPECT_EQ(PngWriteTruecolour(nullptr, p.pixels.data(), p.width, 128, 128, small, sizeof(small)), 0u);
    EXPECT_EQ(JpegWrite(p.pixels.data(), p.width, 128, 128, jpegQuality, small, sizeof(small)), 0u);
}

TEST(BlockDecoderTest, RefusesPicturesThatDoNotMatchTheirUpdate)
{
    TestPicture p(128, 128);
    PaintText(p, 0, 0, 128, 128, 9);
    Encoded png;
    Encode(p, 0, 0, 100, 100, &png);
    ASSERT_EQ(png.coding.coder, IMAGE_CODER_PNG);
    TestPicture target(256, 256, 0x12345678);
    struct Case {
        const char* name;
        i32 width;
        u32 size;
        u32 coder;
    } cases[] = {
        {"PNG of another size", 99, png.coding.size, IMAGE_CODER_PNG},
        {"truncated PNG", 100, png.coding.size / 2, IMAGE_CODER_PNG},
        {"PNG as JPEG", 100, png.coding.size, IMAGE_CODER_JPEG},
    };
    for (const Case& c : cases) {
        ImageUpdate u;
        u.width = c.width;
        u.height = 100;
        u.coder = c.coder;
        u.data = png.coding.data;
        u.size = c.size;
        EXPECT_FALSE(DecodeImageUpdate(nullptr, &u, target.pixels.data(), 256, 256)) << c.name;
        u.data = nullptr;
    }
    for (u32 v : target.pixels) ASSERT_EQ(v, 0x12345678u) << "nothing written";
}

}  // namespace

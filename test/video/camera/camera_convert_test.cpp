// The camera conversions against libyuv on random pictures of odd and even sizes: bit-exact for
// luma, 'yuvs' chroma and the crops and rotations; RGB chroma within 1 (libyuv rounds it another
// way), against libyuv on pictures whose 2x2 blocks (row pairs for 'yuvs') carry the chroma of
// their top-left pixel, which libyuv's averaging keeps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include <libyuv.h>

#include "video/camera/camera_convert.h"

namespace {

std::vector<byte> Random(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<byte> v(n);
    for (byte& b : v) b = (byte)rng();
    return v;
}

struct I420 {
    I420(int w, int h) : width(w), height(h), pitch(w + 3), y((size_t)pitch * h), cb(Chroma()), cr(Chroma()) {}
    size_t Chroma() const { return (size_t)((pitch + 1) / 2) * (size_t)((height + 1) / 2); }
    int ChromaPitch() const { return (pitch + 1) / 2; }
    int width, height, pitch;
    std::vector<byte> y, cb, cr;
};

// The visible samples of two planes differ by at most tolerance.
void ExpectPlane(const byte* want, int wantPitch, const byte* got, int gotPitch, int w, int h, const char* what,
                 int tolerance = 0)
{
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++)
            ASSERT_LE(std::abs(want[r * wantPitch + c] - got[r * gotPitch + c]), tolerance)
                << what << " at row " << r << " column " << c << ": " << (int)want[r * wantPitch + c] << " against "
                << (int)got[r * gotPitch + c];
}

void ExpectI420(const I420& want, const I420& got, int chromaTolerance)
{
    ExpectPlane(want.y.data(), want.pitch, got.y.data(), got.pitch, got.width, got.height, "Y");
    int cw = (got.width + 1) / 2, ch = (got.height + 1) / 2;
    ExpectPlane(want.cb.data(), want.ChromaPitch(), got.cb.data(), got.ChromaPitch(), cw, ch, "Cb", chromaTolerance);
    ExpectPlane(want.cr.data(), want.ChromaPitch(), got.cr.data(), got.ChromaPitch(), cw, ch, "Cr", chromaTolerance);
}

// Every pixel of each 2x2 block (of each row pair with rows) takes the bytes of the block's
// top-left pixel (bytesPerUnit per unit, units of unitPixels pixels).
std::vector<byte> TopLeftBlocks(std::vector<byte> v, int units, int rows, int pitch, int bytesPerUnit, bool columns)
{
    for (int r = 0; r < rows; r++)
        for (int u = 0; u < units; u++) {
            int fr = r & ~1, fu = columns ? (u & ~1) : u;
            for (int b = 0; b < bytesPerUnit; b++) v[r * pitch + u * bytesPerUnit + b] = v[fr * pitch + fu * bytesPerUnit + b];
        }
    return v;
}

const std::pair<int, int> sizes[] = {{2, 2}, {1, 1}, {16, 9}, {17, 9}, {64, 48}, {33, 65}, {641, 359}, {640, 360}};

using Ours = void (*)(byte*, byte*, byte*, int, const byte*, int, int, int);
using Theirs = int (*)(const uint8_t*, int, uint8_t*, int, uint8_t*, int, uint8_t*, int, int, int);

struct Packed {
    const char* name;
    Ours ours;
    Theirs libyuv;
    int bytesPerPixel;
};

class CameraConvertPacked : public testing::TestWithParam<Packed> {};

// Our A,R,G,B is libyuv's BGRA, our R,G,B,A libyuv's ABGR, 'yuvs' libyuv's YUY2.
INSTANTIATE_TEST_SUITE_P(Formats, CameraConvertPacked,
                         testing::Values(Packed{"RGB32", CameraConvertRGB32ToI420, libyuv::BGRAToI420, 4},
                                         Packed{"RGBA", CameraConvertRGBAToI420, libyuv::ABGRToI420, 4},
                                         Packed{"YUYV", CameraConvertYUYVToI420, libyuv::YUY2ToI420, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(CameraConvertPacked, MatchesLibyuvOnRandomPictures)
{
    const Packed& p = GetParam();
    unsigned seed = 1;
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        // 'yuvs' rows hold whole pixel pairs.
        int rowBytes = p.bytesPerPixel == 2 ? (w + 1) / 2 * 4 : w * 4;
        int pitch = rowBytes + 8;
        std::vector<byte> src = Random((size_t)pitch * h, seed++);
        bool yuyv = p.bytesPerPixel == 2;
        std::vector<byte> blocks = yuyv ? TopLeftBlocks(src, (w + 1) / 2, h, pitch, 4, false)
                                        : TopLeftBlocks(src, w, h, pitch, 4, true);
        // Luma is each pixel's own: 'yuvs' keeps the Y bytes of the odd rows.
        if (yuyv)
            for (int r = 0; r < h; r++)
                for (int x = 0; x < w; x++) blocks[r * pitch + 2 * x] = src[r * pitch + 2 * x];

        I420 ours(w, h), lumaRef(w, h), chromaRef(w, h);
        p.ours(ours.y.data(), ours.cb.data(), ours.cr.data(), ours.pitch, src.data(), pitch, w, h);
        p.libyuv(src.data(), pitch, lumaRef.y.data(), lumaRef.pitch, lumaRef.cb.data(), lumaRef.ChromaPitch(),
                 lumaRef.cr.data(), lumaRef.ChromaPitch(), w, h);
        p.libyuv(blocks.data(), pitch, chromaRef.y.data(), chromaRef.pitch, chromaRef.cb.data(),
                 chromaRef.ChromaPitch(), chromaRef.cr.data(), chromaRef.ChromaPitch(), w, h);
        chromaRef.y = lumaRef.y;
        ExpectI420(chromaRef, ours, yuyv ? 0 : 1);
    }
}

TEST(CameraConvert, StudioRangeColours)
{
    struct Case {
        byte r, g, b, y, cb, cr;
    } cases[] = {{255, 255, 255, 235, 128, 128}, {0, 0, 0, 16, 128, 128}, {255, 0, 0, 82, 90, 240}};
    for (const Case& c : cases) {
        byte argb[4] = {0, c.r, c.g, c.b}, rgba[4] = {c.r, c.g, c.b, 0};
        byte y = 0, cb = 0, cr = 0;
        CameraConvertRGB32ToI420(&y, &cb, &cr, 2, argb, 4, 1, 1);
        EXPECT_EQ(std::make_tuple(c.y, c.cb, c.cr), std::make_tuple(y, cb, cr));
        CameraConvertRGBAToI420(&y, &cb, &cr, 2, rgba, 4, 1, 1);
        EXPECT_EQ(std::make_tuple(c.y, c.cb, c.cr), std::make_tuple(y, cb, cr));
    }
    // A block whose top-left pixel is red takes red's chroma though the others are blue.
    byte block[16] = {255, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0};
    byte y[4], cb = 0, cr = 0;
    CameraConvertRGBAToI420(y, &cb, &cr, 2, block, 8, 2, 2);
    EXPECT_EQ(90, cb);
    EXPECT_EQ(240, cr);
}

// Our counter-clockwise turns are libyuv's clockwise ones the other way round.
libyuv::RotationMode Libyuv(unsigned rotation)
{
    switch (rotation) {
    case 90: return libyuv::kRotate270;
    case 180: return libyuv::kRotate180;
    case 270: return libyuv::kRotate90;
    default: return libyuv::kRotate0;
    }
}

TEST(CameraCropRotate, MatchesLibyuvCentreCropAndRotation)
{
    struct Case {
        int srcW, srcH, dstW, dstH;
    } cases[] = {{8, 6, 8, 6}, {9, 7, 9, 7}, {650, 480, 640, 360}, {641, 481, 320, 241}, {33, 65, 17, 31}};
    unsigned seed = 100;
    for (const Case& c : cases)
        for (unsigned rotation : {0u, 90u, 180u, 270u}) {
            SCOPED_TRACE(testing::Message() << c.srcW << "x" << c.srcH << " -> " << c.dstW << "x" << c.dstH << " rot "
                                            << rotation);
            bool sideways = rotation == 90 || rotation == 270;
            int dstW = sideways ? c.dstH : c.dstW, dstH = sideways ? c.dstW : c.dstH;
            int areaW = sideways ? dstH : dstW, areaH = sideways ? dstW : dstH;
            int pitch = c.srcW + 5;
            std::vector<byte> src = Random((size_t)pitch * c.srcH, seed++);
            const byte* area = src.data() + (c.srcH - areaH) / 2 * pitch + (c.srcW - areaW) / 2;
            std::vector<byte> want((size_t)dstW * dstH), got((size_t)(dstW + 3) * dstH);
            libyuv::RotatePlane(area, pitch, want.data(), dstW, areaW, areaH, Libyuv(rotation));
            ASSERT_TRUE(CameraCropRotate(c.srcW, c.srcH, pitch, src.data(), dstW, dstH, dstW + 3, got.data(), rotation));
            ExpectPlane(want.data(), dstW, got.data(), dstW + 3, dstW, dstH, "plane");

            // The same area as byte pairs, split.
            std::vector<byte> pairs = Random((size_t)pitch * 2 * c.srcH, seed++);
            std::vector<byte> first((size_t)areaW * areaH), second((size_t)areaW * areaH);
            libyuv::SplitUVPlane(pairs.data() + ((c.srcH - areaH) / 2 * pitch + (c.srcW - areaW) / 2) * 2, pitch * 2,
                                 first.data(), areaW, second.data(), areaW, areaW, areaH);
            std::vector<byte> wantFirst((size_t)dstW * dstH), wantSecond((size_t)dstW * dstH);
            libyuv::RotatePlane(first.data(), areaW, wantFirst.data(), dstW, areaW, areaH, Libyuv(rotation));
            libyuv::RotatePlane(second.data(), areaW, wantSecond.data(), dstW, areaW, areaH, Libyuv(rotation));
            std::vector<byte> gotFirst((size_t)dstW * dstH), gotSecond((size_t)dstW * dstH);
            ASSERT_TRUE(CameraCropRotateSplit(c.srcW, c.srcH, pitch, pairs.data(), dstW, dstH, dstW, gotFirst.data(),
                                              gotSecond.data(), rotation));
            EXPECT_EQ(wantFirst, gotFirst);
            EXPECT_EQ(wantSecond, gotSecond);
        }
}

TEST(CameraCropRotate, SmallTurnsAndRefusals)
{
    const byte src[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    byte dst[8] = {};
    ASSERT_TRUE(CameraCropRotate(4, 2, 4, src, 2, 4, 2, dst, 90));
    EXPECT_EQ(std::string("dhcgbfae"), std::string(dst, dst + 8));
    ASSERT_TRUE(CameraCropRotate(4, 2, 4, src, 2, 4, 2, dst, 270));
    EXPECT_EQ(std::string("eafbgchd"), std::string(dst, dst + 8));
    // An unknown rotation is none; twice 180 is the source again.
    ASSERT_TRUE(CameraCropRotate(4, 2, 4, src, 4, 2, 4, dst, 45));
    EXPECT_EQ(std::string("abcdefgh"), std::string(dst, dst + 8));
    byte back[8] = {};
    ASSERT_TRUE(CameraCropRotate(4, 2, 4, src, 4, 2, 4, dst, 180));
    ASSERT_TRUE(CameraCropRotate(4, 2, 4, dst, 4, 2, 4, back, 180));
    EXPECT_EQ(std::string("abcdefgh"), std::string(back, back + 8));
    // A destination larger than the source is refused and left alone.
    byte untouched[16] = {};
    EXPECT_FALSE(CameraCropRotate(4, 2, 4, src, 4, 3, 4, untouched, 0));
    EXPECT_FALSE(CameraCropRotate(4, 2, 4, src, 4, 2, 4, untouched, 90));
    EXPECT_EQ(std::vector<byte>(16, 0), std::vector<byte>(untouched, untouched + 16));
}

// Pixels numbered by position, 3 or 2 bytes each: which source pixel each destination pixel took.
TEST(CopySubsampled, TakesEveryNthPixelOfTheCentredArea)
{
    struct Case {
        int srcW, srcH, w, h, firstX, firstY;
    } cases[] = {{640, 480, 320, 240, 0, 0}, {650, 480, 320, 240, 5, 0}, {640, 487, 320, 240, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcW << "x" << c.srcH);
        std::vector<byte> src((size_t)c.srcW * 3 * c.srcH);
        for (int y = 0; y < c.srcH; y++)
            for (int x = 0; x < c.srcW; x++) {
                byte* p = &src[(size_t)(y * c.srcW + x) * 3];
                p[0] = (byte)x, p[1] = (byte)(x >> 8), p[2] = (byte)y;
            }
        std::vector<byte> dst((size_t)c.w * 3 * c.h);
        CopySubsampled24(dst.data(), c.w * 3, c.w, c.h, src.data(), c.srcW * 3, c.srcW, c.srcH);
        int sh = c.srcW / c.w, sv = c.srcH / c.h;
        for (int y : {0, c.h - 1})
            for (int x : {0, 1, c.w - 1}) {
                const byte* p = &dst[(size_t)(y * c.w + x) * 3];
                EXPECT_EQ(c.firstX + x * sh, p[0] | p[1] << 8) << x << "," << y;
                EXPECT_EQ((c.firstY + y * sv) & 255, p[2]) << x << "," << y;
            }
    }
    // 2 bytes per pixel in 32-bit units: 650 wide starts at the even pixel 4.
    std::vector<byte> src(650 * 2 * 480);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 650; x++) src[(size_t)(y * 650 + x) * 2] = (byte)x, src[(size_t)(y * 650 + x) * 2 + 1] = (byte)y;
    std::vector<byte> dst(320 * 2 * 240);
    CopySubsampled32(dst.data(), 320 * 2, 320, 240, src.data(), 650 * 2, 650, 480);
    EXPECT_EQ(4, dst[0]);
    EXPECT_EQ(5, dst[2]);
    EXPECT_EQ(4 + 2 * 2, dst[4]);
    EXPECT_EQ(2, dst[320 * 2 + 1]);
    // An odd width ends with one pixel, never the pixel after it (the pitch has room for it).
    std::vector<byte> odd(320 * 2 * 240, 0xee);
    CopySubsampled32(odd.data(), 320 * 2, 319, 240, src.data(), 650 * 2, 638, 480);
    EXPECT_EQ(318 * 2 & 255, odd[318 * 2]);
    EXPECT_EQ(0xee, odd[319 * 2]);
}

}  // namespace

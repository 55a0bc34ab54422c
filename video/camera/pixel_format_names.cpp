#include "video/camera/pixel_format_names.h"

namespace {

constexpr OSType Code(const char (&c)[5])
{
    return (OSType)c[0] << 24 | (OSType)c[1] << 16 | (OSType)c[2] << 8 | (OSType)c[3];
}

struct Name {
    OSType format;
    const char* name;
};

const Name names[] = {
    {1, "kCVPixelFormatType_1Monochrome"},
    {2, "kCVPixelFormatType_2Indexed"},
    {4, "kCVPixelFormatType_4Indexed"},
    {8, "kCVPixelFormatType_8Indexed"},
    {Code("b1wI"), "kCVPixelFormatType_1IndexedGray_WhiteIsZero"},
    {Code("b2wI"), "kCVPixelFormatType_2IndexedGray_WhiteIsZero"},
    {Code("b4wI"), "kCVPixelFormatType_4IndexedGray_WhiteIsZero"},
    {Code("b8wI"), "kCVPixelFormatType_8IndexedGray_WhiteIsZero"},
    {Code("b16g"), "kCVPixelFormatType_16Gray"},
    {0x10, "kCVPixelFormatType_16BE555"},
    {Code("L555"), "kCVPixelFormatType_16LE555"},
    {Code("5551"), "kCVPixelFormatType_16LE5551"},
    {Code("B565"), "kCVPixelFormatType_16BE565"},
    {Code("L565"), "kCVPixelFormatType_16LE565"},
    {0x18, "kCVPixelFormatType_24RGB"},
    {Code("24BG"), "kCVPixelFormatType_24BGR"},
    {0x20, "kCVPixelFormatType_32ARGB"},
    {Code("BGRA"), "kCVPixelFormatType_32BGRA"},
    {Code("ABGR"), "kCVPixelFormatType_32ABGR"},
    {Code("RGBA"), "kCVPixelFormatType_32RGBA"},
    {Code("b64a"), "kCVPixelFormatType_64ARGB"},
    {Code("b48r"), "kCVPixelFormatType_48RGB"},
    {Code("b32a"), "kCVPixelFormatType_32AlphaGray"},
    {Code("L008"), "kCVPixelFormatType_OneComponent8"},
    {Code("2vuy"), "kCVPixelFormatType_422YpCbCr8"},
    {Code("v408"), "kCVPixelFormatType_4444YpCbCrA8"},
    {Code("r408"), "kCVPixelFormatType_4444YpCbCrA8R"},
    {Code("y408"), "kCVPixelFormatType_4444AYpCbCr8"},
    {Code("y416"), "kCVPixelFormatType_4444AYpCbCr16"},
    {Code("v308"), "kCVPixelFormatType_444YpCbCr8"},
    {Code("v216"), "kCVPixelFormatType_422YpCbCr16"},
    {Code("v210"), "kCVPixelFormatType_422YpCbCr10"},
    {Code("v410"), "kCVPixelFormatType_444YpCbCr10"},
    {Code("y420"), "kCVPixelFormatType_420YpCbCr8Planar"},
    {Code("f420"), "kCVPixelFormatType_420YpCbCr8PlanarFullRange"},
    {Code("a2vy"), "kCVPixelFormatType_422YpCbCr_4A_8BiPlanar"},
    {Code("420v"), "kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange"},
    {Code("420f"), "kCVPixelFormatType_420YpCbCr8BiPlanarFullRange"},
    {Code("yuvs"), "kCVPixelFormatType_422YpCbCr8_yuvs"},
    {Code("yuvf"), "kCVPixelFormatType_422YpCbCr8FullRange"},
    {Code("L00h"), "kCVPixelFormatType_OneComponent16Half"},
    {Code("L00f"), "kCVPixelFormatType_OneComponent32Float"},
    {Code("2C0h"), "kCVPixelFormatType_TwoComponent16Half"},
    {Code("2C0f"), "kCVPixelFormatType_TwoComponent32Float"},
    {Code("RGhA"), "kCVPixelFormatType_64RGBAHalf"},
    {Code("RGfA"), "kCVPixelFormatType_128RGBAFloat"},
    {Code("2C08"), "kCVPixelFormatType_TwoComponent8"},
    {Code("l10r"), "kCVPixelFormatType_ARGB2101010LEPacked"},
};

}  // namespace

const char* CameraPixelFormatName(OSType format)
{
    for (const Name& n : names)
        if (n.format == format) return n.name;
    return "?";
}

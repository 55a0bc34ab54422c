#include <cmath>
#include <cstring>

#include "platform/core_graphics/core_graphics_sim.h"

struct CGColorSpace {};

namespace {

CGColorSpace deviceRgb;
constexpr CGBitmapInfo screenFormat = kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little;

uint32_t Blend(uint32_t under, uint32_t over)
{
    uint32_t a = over >> 24;
    if (a == 255) return over;
    if (a == 0) return under;
    uint32_t out = 0xff000000u;
    for (int s = 0; s < 24; s += 8) {
        uint32_t o = (over >> s) & 255;  // premultiplied
        uint32_t u = (under >> s) & 255;
        uint32_t v = o + (u * (255 - a) + 127) / 255;
        out |= (v > 255 ? 255 : v) << s;
    }
    return out;
}

// Bilinear sample of image at (fx, fy) in its pixels.
uint32_t Sample(const CGImage* image, double fx, double fy)
{
    auto at = [image](long x, long y) {
        if (x < 0) x = 0;
        if (y < 0) y = 0;
        if (x >= (long)image->width) x = (long)image->width - 1;
        if (y >= (long)image->height) y = (long)image->height - 1;
        uint32_t v;
        memcpy(&v, image->bytes.data() + (size_t)y * image->bytesPerRow + (size_t)x * 4, 4);
        return v;
    };
    long x0 = (long)std::floor(fx);
    long y0 = (long)std::floor(fy);
    double ax = fx - (double)x0;
    double ay = fy - (double)y0;
    uint32_t p00 = at(x0, y0), p10 = at(x0 + 1, y0), p01 = at(x0, y0 + 1), p11 = at(x0 + 1, y0 + 1);
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        double top = ((p00 >> s) & 255) * (1 - ax) + ((p10 >> s) & 255) * ax;
        double bottom = ((p01 >> s) & 255) * (1 - ax) + ((p11 >> s) & 255) * ax;
        uint32_t v = (uint32_t)std::lround(top * (1 - ay) + bottom * ay);
        out |= (v > 255 ? 255 : v) << s;
    }
    return out;
}

}  // namespace

bool CGRectIntersectsRect(CGRect a, CGRect b)
{
    return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width &&
           a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}

CGImageRef CGImageRetain(CGImageRef image)
{
    if (image) image->references++;
    return image;
}

void CGImageRelease(CGImageRef image)
{
    if (image && --image->references == 0) delete image;
}

size_t CGImageGetWidth(CGImageRef image) { return image->width; }
size_t CGImageGetHeight(CGImageRef image) { return image->height; }
size_t CGImageGetBytesPerRow(CGImageRef image) { return image->bytesPerRow; }
size_t CGImageGetBitsPerPixel(CGImageRef image) { return 32; }
size_t CGImageGetBitsPerComponent(CGImageRef image) { return 8; }
CGBitmapInfo CGImageGetBitmapInfo(CGImageRef image) { return image->info; }
CGColorSpaceRef CGImageGetColorSpace(CGImageRef image) { return &deviceRgb; }
const uint8_t* CGImageGetBytes(CGImageRef image) { return image->bytes.data(); }

CGImageRef CGImageCreateWithPixels(size_t width, size_t height, size_t bytesPerRow, CGBitmapInfo info, const uint8_t* bytes)
{
    CGImage* image = new CGImage;
    image->width = width;
    image->height = height;
    image->bytesPerRow = bytesPerRow;
    image->info = info;
    image->bytes.assign(bytes, bytes + bytesPerRow * height);
    return image;
}

CGImageRef ImageOfPicture(const SimPicture& picture)
{
    return CGImageCreateWithPixels(picture.width, picture.height, (size_t)picture.width * 4, screenFormat,
                                   (const uint8_t*)picture.pixels.data());
}

SimPicture ScalePicture(const SimPicture& picture, uint32_t width, uint32_t height)
{
    SimPicture out;
    out.width = width;
    out.height = height;
    out.pixels.resize((size_t)width * height);
    for (uint32_t y = 0; y < height; y++) {
        uint32_t sy = (uint32_t)((uint64_t)y * picture.height / height);
        for (uint32_t x = 0; x < width; x++) {
            uint32_t sx = (uint32_t)((uint64_t)x * picture.width / width);
            out.pixels[(size_t)y * width + x] = picture.pixels[(size_t)sy * picture.width + sx];
        }
    }
    return out;
}

CGColorSpaceRef CGColorSpaceCreateDeviceRGB() { return &deviceRgb; }
void CGColorSpaceRelease(CGColorSpaceRef space) {}

CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent, size_t bytesPerRow,
                                   CGColorSpaceRef space, CGBitmapInfo info)
{
    if (data || bitsPerComponent != 8 || bytesPerRow != width * 4 || !width || !height) return nullptr;
    CGContext* context = new CGContext;
    context->width = width;
    context->height = height;
    context->info = info;
    context->pixels.assign(width * height, 0);
    return context;
}

void CGContextSetInterpolationQuality(CGContextRef context, CGInterpolationQuality quality) {}

void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image)
{
    if (!c || !image || rect.size.width <= 0 || rect.size.height <= 0) return;
    // Target pixels covered by rect; rect's y counts from the bottom.
    long left = (long)std::floor(rect.origin.x);
    long right = (long)std::ceil(rect.origin.x + rect.size.width);
    long bottom = (long)std::floor(rect.origin.y);
    long top = (long)std::ceil(rect.origin.y + rect.size.height);
    double sx = (double)image->width / rect.size.width;
    double sy = (double)image->height / rect.size.height;
    bool same = sx == 1.0 && sy == 1.0 && rect.origin.x == (double)left && rect.origin.y == (double)bottom;
    for (long y = bottom < 0 ? 0 : bottom; y < top && y < (long)c->height; y++) {
        long row = (long)c->height - 1 - y;
        // Source row from the top of the image.
        double fy = ((rect.origin.y + rect.size.height) - ((double)y + 0.5)) * sy - 0.5;
        for (long x = left < 0 ? 0 : left; x < right && x < (long)c->width; x++) {
            uint32_t v;
            if (same) {
                memcpy(&v, image->bytes.data() + (size_t)(top - 1 - y) * image->bytesPerRow + (size_t)(x - left) * 4, 4);
            }
            else {
                v = Sample(image, ((double)x + 0.5 - rect.origin.x) * sx - 0.5, fy);
            }
            uint32_t& out = c->pixels[(size_t)row * c->width + (size_t)x];
            out = Blend(out, v);
        }
    }
}

CGImageRef CGBitmapContextCreateImage(CGContextRef c)
{
    return CGImageCreateWithPixels(c->width, c->height, c->width * 4, c->info, (const uint8_t*)c->pixels.data());
}

void CGContextRelease(CGContextRef context)
{
    delete context;
}

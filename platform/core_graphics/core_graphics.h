#pragma once
// The CoreGraphics calls of window and display capture, with the names, types and constants the
// capture code uses. Images are 32-bit, B, G, R, A in memory (premultiplied alpha first, 32-bit
// little-endian byte order), as the Mac's window server hands them out. Any thread; the
// simulated desktop behind them is locked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef double CGFloat;
typedef uint32_t CGDirectDisplayID;
typedef uint32_t CGWindowID;
typedef int32_t CGError;
typedef uint32_t CGBitmapInfo;
typedef uint32_t CGWindowListOption;
typedef uint32_t CGWindowImageOption;

constexpr CGError kCGErrorSuccess = 0;
constexpr CGError kCGErrorFailure = 1000;
constexpr CGWindowID kCGNullWindowID = 0;

constexpr CGWindowListOption kCGWindowListOptionAll = 0;
constexpr CGWindowListOption kCGWindowListOptionOnScreenOnly = 1 << 0;
constexpr CGWindowListOption kCGWindowListOptionOnScreenAboveWindow = 1 << 1;
constexpr CGWindowListOption kCGWindowListOptionOnScreenBelowWindow = 1 << 2;
constexpr CGWindowListOption kCGWindowListOptionIncludingWindow = 1 << 3;
constexpr CGWindowListOption kCGWindowListExcludeDesktopElements = 1 << 4;

constexpr CGWindowImageOption kCGWindowImageDefault = 0;
constexpr CGWindowImageOption kCGWindowImageBoundsIgnoreFraming = 1 << 0;
constexpr CGWindowImageOption kCGWindowImageNominalResolution = 1 << 4;

constexpr CGBitmapInfo kCGImageAlphaPremultipliedFirst = 2;
constexpr CGBitmapInfo kCGImageAlphaNoneSkipFirst = 6;
constexpr CGBitmapInfo kCGBitmapAlphaInfoMask = 0x1f;
constexpr CGBitmapInfo kCGBitmapFloatComponents = 1 << 8;
constexpr CGBitmapInfo kCGBitmapByteOrderMask = 0x7000;
constexpr CGBitmapInfo kCGBitmapByteOrder32Little = 2 << 12;

enum CGInterpolationQuality { kCGInterpolationDefault = 0, kCGInterpolationNone = 1, kCGInterpolationLow = 2, kCGInterpolationMedium = 4 };

struct CGPoint {
    CGFloat x;
    CGFloat y;
};
struct CGSize {
    CGFloat width;
    CGFloat height;
};
struct CGRect {
    CGPoint origin;
    CGSize size;
};
constexpr CGRect CGRectNull = {{1e300, 1e300}, {0, 0}};
bool CGRectIntersectsRect(CGRect a, CGRect b);

typedef struct CGImage* CGImageRef;
typedef struct CGContext* CGContextRef;
typedef struct CGColorSpace* CGColorSpaceRef;

CGImageRef CGImageRetain(CGImageRef image);
void CGImageRelease(CGImageRef image);
size_t CGImageGetWidth(CGImageRef image);
size_t CGImageGetHeight(CGImageRef image);
size_t CGImageGetBytesPerRow(CGImageRef image);
size_t CGImageGetBitsPerPixel(CGImageRef image);
size_t CGImageGetBitsPerComponent(CGImageRef image);
CGBitmapInfo CGImageGetBitmapInfo(CGImageRef image);
CGColorSpaceRef CGImageGetColorSpace(CGImageRef image);
// The pixel bytes (the Mac reads them through the image's data provider); valid while the
// image lives.
const uint8_t* CGImageGetBytes(CGImageRef image);
// An image of the given pixels (rows top down, bytesPerRow apart), copied.
CGImageRef CGImageCreateWithPixels(size_t width, size_t height, size_t bytesPerRow, CGBitmapInfo info, const uint8_t* bytes);

CGError CGGetActiveDisplayList(uint32_t maxDisplays, CGDirectDisplayID* displays, uint32_t* count);
CGDirectDisplayID CGMainDisplayID();
size_t CGDisplayPixelsWide(CGDirectDisplayID display);
size_t CGDisplayPixelsHigh(CGDirectDisplayID display);
CGRect CGDisplayBounds(CGDirectDisplayID display);
// Null when the display does not exist.
CGImageRef CGDisplayCreateImage(CGDirectDisplayID display);

// One entry of the window list: what the Mac's window dictionaries carry, with the optional
// keys as flags.
struct CGWindowInfo {
    CGWindowID number = 0;
    int ownerPid = 0;
    bool hasOwnerName = false;
    std::string ownerName;  // UTF-8
    bool hasName = false;
    std::string name;
    bool onScreen = true;
    int workspace = 0;
    float alpha = 1.0f;
    CGRect bounds = {};  // top-left origin, in points
};
// The windows the option selects, front to back (relativeTo for the above/below options).
std::vector<CGWindowInfo> CGWindowListCopyWindowInfo(CGWindowListOption option, CGWindowID relativeTo);
// The window's picture (with kCGWindowListOptionIncludingWindow); null when it is minimized or
// gone.
CGImageRef CGWindowListCreateImage(CGRect screenBounds, CGWindowListOption option, CGWindowID window, CGWindowImageOption imageOption);

CGColorSpaceRef CGColorSpaceCreateDeviceRGB();
void CGColorSpaceRelease(CGColorSpaceRef space);
// A context over its own pixels (data must be null here); 8 bits per component, 32 per pixel.
CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent, size_t bytesPerRow,
                                   CGColorSpaceRef space, CGBitmapInfo info);
void CGContextSetInterpolationQuality(CGContextRef context, CGInterpolationQuality quality);
// Draws image scaled into rect (origin at the context's bottom-left corner), blending by its
// alpha.
void CGContextDrawImage(CGContextRef context, CGRect rect, CGImageRef image);
CGImageRef CGBitmapContextCreateImage(CGContextRef context);
void CGContextRelease(CGContextRef context);

// libproc: the executable path of a process; its length, or 0 with errno set.
constexpr size_t PROC_PIDPATHINFO_MAXSIZE = 4096;
int proc_pidpath(int pid, void* buffer, uint32_t bufferSize);

#include <libyuv/convert.h>

#include <mutex>

#include "appsharing/image_buffer_impl.h"
#include "platform/app_bridge/ios_cursor.h"
#include "sdk/common/log/instance_log.h"

namespace {

constexpr u32 maxWidth = 1920;
constexpr u32 maxHeight = 1080;
constexpr long long pointerIdleMs = 5000;

// The mouse position's idle tracking allows one caller at a time; captures of several entries
// run at once.
std::mutex mouseLock;

// The shell's pointer picture as an image (premultiplied B, G, R, A), made once.
CGImageRef CursorImage()
{
    static CGImageRef image = [] {
        const IosCursorImage* c = ios_cursor_image;
        if (!c || c->width <= 0 || c->height <= 0 || c->rgba.size() < (size_t)c->width * c->height * 4) return (CGImageRef) nullptr;
        std::vector<u32> pixels((size_t)c->width * c->height);
        for (size_t i = 0; i < pixels.size(); i++) {
            const unsigned char* p = &c->rgba[i * 4];
            u32 a = p[3];
            pixels[i] = a << 24 | (u32)(p[0] * a / 255) << 16 | (u32)(p[1] * a / 255) << 8 | (u32)(p[2] * a / 255);
        }
        return CGImageCreateWithPixels((size_t)c->width, (size_t)c->height, (size_t)c->width * 4,
                                       kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little, (const uint8_t*)pixels.data());
    }();
    return image;
}

const char* YesNo(bool on)
{
    return on ? "YES" : "NO";
}

}  // namespace

CaptureApplicationTask::CaptureApplicationTask(STaskContext* context, ShareApplication* app, IInstanceLog* log)
    : STask(context), log(log), app(app), minimized(app->minimized), overlapped(app->overlapped)
{
    InstanceLogPrintf(log, imageBufferLogFlag, "CaptureApplicationTask(%p)::CaptureApplicationTask", (void*)this);
}

CaptureApplicationTask::~CaptureApplicationTask()
{
    delete bitmap;
}

void CaptureApplicationTask::SStart()
{
    bitmap = CaptureApplicationBitmap();
    Complete();
}

bool CaptureApplicationTask::IsWindowOverlapped()
{
    std::vector<CGWindowInfo> list =
        CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenAboveWindow | kCGWindowListOptionIncludingWindow, app->windowNumber);
    if (list.empty()) return false;
    CGRect shared = list.back().bounds;
    for (size_t i = 0; i + 1 < list.size(); i++) {
        if (CGRectIntersectsRect(list[i].bounds, shared)) {
            InstanceLogPrintf(log, imageBufferLogFlag, "CaptureApplicationTask(%p)::IsWindowOverlapped shared app is overlapped", (void*)this);
            return true;
        }
    }
    return false;
}

ApplicationBitmap* CaptureApplicationTask::CaptureApplicationBitmap()
{
    CGImageRef image = nullptr;
    size_t referenceWidth = 0;
    size_t referenceHeight = 0;
    bool desktop = app->displayId != noDisplay;
    if (desktop) {
        image = CGDisplayCreateImage(app->displayId);
        if (!image) {
            InstanceLogPrintf(log, imageBufferLogFlag, "CaptureApplicationTask(%p)::CaptureApplicationBitmap no image provided!", (void*)this);
            return nullptr;
        }
        referenceWidth = CGDisplayPixelsWide(app->displayId);
        referenceHeight = CGDisplayPixelsHigh(app->displayId);
    }
    else {
        overlapped = IsWindowOverlapped();
        image = CGWindowListCreateImage(CGRectNull, kCGWindowListOptionIncludingWindow, app->windowNumber,
                                        kCGWindowImageBoundsIgnoreFraming | kCGWindowImageNominalResolution);
        if (!image) {
            InstanceLogPrintf(log, imageBufferLogFlag, "CaptureApplicationTask(%p)::CaptureApplicationBitmap Window is minimized or was closed!",
                              (void*)this);
            minimized = 1;
            return nullptr;
        }
        minimized = 0;
        referenceWidth = CGImageGetWidth(image);
        referenceHeight = CGImageGetHeight(image);
    }
    size_t imageWidth = CGImageGetWidth(image);
    size_t imageHeight = CGImageGetHeight(image);

    // The pointer's rectangle, from the bottom-left corner of the captured area.
    CGImageRef cursor = CursorImage();
    long long idle = pointerIdleMs;
    CGRect pointer = {};
    if (cursor) {
        IosPoint mouse;
        {
            std::lock_guard<std::mutex> hold(mouseLock);
            mouse = ios_mouse_position(&idle);
        }
        pointer.size.width = (CGFloat)CGImageGetWidth(cursor);
        pointer.size.height = (CGFloat)CGImageGetHeight(cursor);
        pointer.origin.x = mouse.x - ios_cursor_hotspot.x;
        pointer.origin.y = mouse.y - (pointer.size.height - ios_cursor_hotspot.y);
        if (desktop) {
            double sx = referenceWidth ? (double)imageWidth / (double)referenceWidth : 1.0;
            double sy = referenceHeight ? (double)imageHeight / (double)referenceHeight : 1.0;
            pointer.origin.x *= sx;
            pointer.origin.y *= sy;
            pointer.size.width *= sx;
            pointer.size.height *= sy;
        }
        else {
            std::vector<CGWindowInfo> info = CGWindowListCopyWindowInfo(kCGWindowListOptionIncludingWindow, app->windowNumber);
            if (!info.empty()) {
                CGRect b = info[0].bounds;
                double mainHeight = (double)CGDisplayPixelsHigh(CGMainDisplayID());
                pointer.origin.x -= b.origin.x;
                pointer.origin.y -= mainHeight - (b.origin.y + b.size.height);
            }
        }
    }

    CGBitmapInfo info = CGImageGetBitmapInfo(image);
    InstanceLogPrintf(log, imageBufferLogFlag,
                      "CaptureApplicationTask(%p)::CaptureApplicationBitmap %zux%zu bytesPerRow=%zu bitsPerPixel=%zu bitsPerComponent=%zu "
                      "bitmapInfo=%x alpha=%s float=%s byteOrder=%s",
                      (void*)this, imageWidth, imageHeight, CGImageGetBytesPerRow(image), CGImageGetBitsPerPixel(image),
                      CGImageGetBitsPerComponent(image), info, YesNo(info & kCGBitmapAlphaInfoMask),
                      YesNo(info & kCGBitmapFloatComponents), YesNo(info & kCGBitmapByteOrderMask));
    ApplicationBitmap* bitmap = new ApplicationBitmap;
    bitmap->id = app->id;
    bitmap->aspectRatio = 100;
    if (referenceWidth < 128 || referenceHeight < 128) {
        InstanceLogPrintf(log, imageBufferLogFlag, "CaptureApplicationTask(%p)::CaptureApplicationBitmap Application dimension is too small %dx%d",
                          (void*)this, (int)referenceWidth, (int)referenceHeight);
        CGImageRelease(image);
        delete bitmap;
        return nullptr;
    }
    size_t width = imageWidth;
    size_t height = imageHeight;
    u32 aspectRatio = 100;
    bool drawPointer = cursor && idle < pointerIdleMs;
    bool resize = referenceWidth > maxWidth || referenceHeight > maxHeight || imageWidth != referenceWidth || imageHeight != referenceHeight;
    if (resize) {
        if (imageHeight * maxWidth < imageWidth * maxHeight) {
            width = maxWidth;
            height = imageHeight * maxWidth / imageWidth;
            aspectRatio = (u32)(192000 / referenceWidth);
        }
        else {
            height = maxHeight;
            width = imageWidth * maxHeight / imageHeight;
            aspectRatio = (u32)(108000 / referenceHeight);
        }
        double sx = (double)width / (double)imageWidth;
        double sy = (double)height / (double)imageHeight;
        pointer.origin.x *= sx;
        pointer.origin.y *= sy;
        pointer.size.width *= sx;
        pointer.size.height *= sy;
        InstanceLogPrintf(log, imageBufferLogFlag, "ImageBuffer(%p)::CaptureApplicationBitmap Resize %zux%zu -> %zux%zu bitsPerPixel=%zu bitmapInfo=%x aspectRatio=%d",
                          (void*)this, imageWidth, imageHeight, width, height, CGImageGetBitsPerPixel(image), info, aspectRatio);
    }
    if (resize || drawPointer) {
        size_t bytesPerPixel = CGImageGetBitsPerPixel(image) / 8;
        CGContextRef context = CGBitmapContextCreate(nullptr, width, height, CGImageGetBitsPerComponent(image), width * bytesPerPixel,
                                                     CGImageGetColorSpace(image), info);
        if (!context) {
            CGImageRelease(image);
            delete bitmap;
            return nullptr;
        }
        CGContextSetInterpolationQuality(context, kCGInterpolationMedium);
        CGContextDrawImage(context, CGRect{{0, 0}, {(CGFloat)width, (CGFloat)height}}, image);
        if (drawPointer) CGContextDrawImage(context, pointer, cursor);
        CGImageRelease(image);
        image = CGBitmapContextCreateImage(context);
        CGContextRelease(context);
    }
    bitmap->image = image;
    bitmap->aspectRatio = aspectRatio;
    bitmap->stride = (u32)(CGImageGetBytesPerRow(image) / 4);
    bitmap->width = (u32)width;
    bitmap->height = (u32)height;
    if (app->videoMode) {
        // Chroma planes of odd sizes round up, so that the conversion's last column and row fit.
        u32 chromaWidth = (bitmap->width + 1) / 2;
        u32 chromaHeight = (bitmap->height + 1) / 2;
        size_t lumaSize = (size_t)bitmap->width * bitmap->height;
        size_t size = lumaSize + 2 * (size_t)chromaWidth * chromaHeight;
        bitmap->i420 = (byte*)malloc(size);
        if (bitmap->i420) {
            byte* y = bitmap->i420;
            byte* u = y + lumaSize;
            byte* v = u + (size_t)chromaWidth * chromaHeight;
            libyuv::ARGBToI420(CGImageGetBytes(image), (int)CGImageGetBytesPerRow(image), y, (int)bitmap->width, u, (int)chromaWidth, v,
                               (int)chromaWidth, (int)bitmap->width, (int)bitmap->height);
            bitmap->i420Size = (u32)size;
        }
    }
    return bitmap;
}

// Pixel buffers and their attachments.
#include <cstring>

#include "platform/video_toolbox/vt_objects.h"

const CFStringRef kCVImageBufferColorPrimariesKey = "CVImageBufferColorPrimaries";
const CFStringRef kCVImageBufferTransferFunctionKey = "CVImageBufferTransferFunction";
const CFStringRef kCVImageBufferYCbCrMatrixKey = "CVImageBufferYCbCrMatrix";
const CFStringRef kCVImageBufferColorPrimaries_ITU_R_709_2 = "ITU_R_709_2";
const CFStringRef kCVImageBufferTransferFunction_ITU_R_709_2 = "ITU_R_709_2";
const CFStringRef kCVImageBufferYCbCrMatrix_ITU_R_709_2 = "ITU_R_709_2";
const CFStringRef kCVImageBufferYCbCrMatrix_ITU_R_601_4 = "ITU_R_601_4";
const CFStringRef kCVPixelBufferPixelFormatTypeKey = "PixelFormatType";
const CFStringRef kCVPixelBufferWidthKey = "Width";
const CFStringRef kCVPixelBufferHeightKey = "Height";
const CFStringRef kCVPixelBufferOpenGLCompatibilityKey = "OpenGLCompatibility";

CVBuffer::~CVBuffer()
{
    if (release) {
        const void* addresses[3] = {base[0], base[1], base[2]};
        release(releaseRefCon, data, dataSize, planes, addresses);
    }
}

CVReturn CVPixelBufferCreateWithPlanarBytes(CFAllocatorRef, size_t width, size_t height, OSType format, void* dataPtr,
                                            size_t dataSize, size_t numberOfPlanes, void* planeBaseAddress[],
                                            size_t planeWidth[], size_t planeHeight[], size_t planeBytesPerRow[],
                                            CVPixelBufferReleasePlanarBytesCallback releaseCallback,
                                            void* releaseRefCon, CFDictionaryRef, CVPixelBufferRef* out)
{
    if (!out || width == 0 || height == 0 || numberOfPlanes < 1 || numberOfPlanes > 3 || !planeBaseAddress ||
        !planeBytesPerRow || !planeHeight)
        return kCVReturnInvalidArgument;
    auto* b = new CVBuffer;
    b->width = width;
    b->height = height;
    b->format = format;
    b->planes = numberOfPlanes;
    for (size_t i = 0; i < numberOfPlanes; i++) {
        b->base[i] = planeBaseAddress[i];
        b->pitch[i] = planeBytesPerRow[i];
        b->planeHeight[i] = planeHeight[i];
        b->planeWidth[i] = planeWidth ? planeWidth[i] : width;
    }
    b->data = dataPtr;
    b->dataSize = dataSize;
    b->release = releaseCallback;
    b->releaseRefCon = releaseRefCon;
    *out = b;
    return noErr;
}

CVReturn CVPixelBufferCreate(CFAllocatorRef, size_t width, size_t height, OSType format, CFDictionaryRef,
                             CVPixelBufferRef* out)
{
    if (!out || width == 0 || height == 0 || width > 16384 || height > 16384) return kCVReturnInvalidArgument;
    auto padded = [](size_t bytes) { return (bytes + 63) & ~size_t(63); };
    size_t cw = (width + 1) / 2, ch = (height + 1) / 2;
    size_t widths[3] = {width}, heights[3] = {height}, pitches[3] = {}, planes = 1;
    switch (format) {
    case kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange:
    case kCVPixelFormatType_420YpCbCr8BiPlanarFullRange:
        planes = 2, widths[1] = cw, heights[1] = ch, pitches[0] = padded(width), pitches[1] = padded(2 * cw);
        break;
    case kCVPixelFormatType_420YpCbCr8Planar:
    case kCVPixelFormatType_420YpCbCr8PlanarFullRange:
        planes = 3, widths[1] = widths[2] = cw, heights[1] = heights[2] = ch;
        pitches[0] = padded(width), pitches[1] = pitches[2] = padded(cw);
        break;
    case kCVPixelFormatType_422YpCbCr8_yuvs:
    case kCVPixelFormatType_422YpCbCr8:
        pitches[0] = padded(2 * (width + (width & 1)));
        break;
    case kCVPixelFormatType_32ARGB:
    case kCVPixelFormatType_32BGRA:
    case kCVPixelFormatType_32ABGR:
    case kCVPixelFormatType_32RGBA:
        pitches[0] = padded(4 * width);
        break;
    default:
        return kCVReturnInvalidArgument;
    }
    auto* b = new CVBuffer;
    b->width = width;
    b->height = height;
    b->format = format;
    b->planes = planes == 1 ? 0 : planes;
    size_t size = 0;
    for (size_t i = 0; i < planes; i++) size += pitches[i] * heights[i];
    b->owned.assign(size, 0);
    b->data = b->owned.data();
    b->dataSize = size;
    uint8_t* at = b->owned.data();
    for (size_t i = 0; i < planes; i++) {
        b->base[i] = at;
        b->pitch[i] = pitches[i];
        b->planeWidth[i] = widths[i];
        b->planeHeight[i] = heights[i];
        at += pitches[i] * heights[i];
    }
    *out = b;
    return noErr;
}

void CVPixelBufferRelease(CVPixelBufferRef buffer)
{
    CFRelease(buffer);
}

CVPixelBufferRef CVPixelBufferRetain(CVPixelBufferRef buffer)
{
    CFRetain(buffer);
    return buffer;
}

CVReturn CVPixelBufferLockBaseAddress(CVPixelBufferRef buffer, uint64_t)
{
    return buffer ? noErr : kCVReturnInvalidArgument;
}

CVReturn CVPixelBufferUnlockBaseAddress(CVPixelBufferRef buffer, uint64_t)
{
    return buffer ? noErr : kCVReturnInvalidArgument;
}

size_t CVPixelBufferGetWidth(CVPixelBufferRef b)
{
    return b->width;
}

size_t CVPixelBufferGetHeight(CVPixelBufferRef b)
{
    return b->height;
}

size_t CVPixelBufferGetDataSize(CVPixelBufferRef b)
{
    return b->dataSize;
}

OSType CVPixelBufferGetPixelFormatType(CVPixelBufferRef b)
{
    return b->format;
}

size_t CVPixelBufferGetPlaneCount(CVPixelBufferRef b)
{
    return b->planes;
}

size_t CVPixelBufferGetWidthOfPlane(CVPixelBufferRef b, size_t plane)
{
    return plane < b->planes ? b->planeWidth[plane] : 0;
}

size_t CVPixelBufferGetHeightOfPlane(CVPixelBufferRef b, size_t plane)
{
    return plane < b->planes ? b->planeHeight[plane] : 0;
}

Boolean CVPixelBufferIsPlanar(CVPixelBufferRef b)
{
    return b->planes > 0;
}

void* CVPixelBufferGetBaseAddress(CVPixelBufferRef b)
{
    return b->planes ? b->data : b->base[0];
}

size_t CVPixelBufferGetBytesPerRow(CVPixelBufferRef b)
{
    return b->planes ? 0 : b->pitch[0];
}

void* CVPixelBufferGetBaseAddressOfPlane(CVPixelBufferRef b, size_t plane)
{
    return plane < b->planes ? b->base[plane] : nullptr;
}

size_t CVPixelBufferGetBytesPerRowOfPlane(CVPixelBufferRef b, size_t plane)
{
    return plane < b->planes ? b->pitch[plane] : 0;
}

void CVBufferSetAttachment(CVBufferRef buffer, CFStringRef key, CFTypeRef value, CVAttachmentMode)
{
    if (buffer && key) buffer->attachments[key] = value;
}

CFTypeRef CVBufferGetAttachment(CVBufferRef buffer, CFStringRef key, CVAttachmentMode* mode)
{
    if (mode) *mode = kCVAttachmentMode_ShouldPropagate;
    if (!buffer || !key) return nullptr;
    auto it = buffer->attachments.find(key);
    return it == buffer->attachments.end() ? nullptr : it->second;
}

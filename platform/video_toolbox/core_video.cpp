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
                                            size_t[], size_t planeHeight[], size_t planeBytesPerRow[],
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
    }
    b->data = dataPtr;
    b->dataSize = dataSize;
    b->release = releaseCallback;
    b->releaseRefCon = releaseRefCon;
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

#include "video/camera/camera_shrink.h"

#include <libyuv/convert.h>

#include "video/camera/camera_convert.h"

bool CameraShrinkToI420(const byte* data, size_t length, const VideoFormat& f, std::vector<byte>* picture,
                        VideoFormat* reduced)
{
    const int bytesPerPixel = f.format == VIDEO_FORMAT_RGB24 ? 3 : f.format == VIDEO_FORMAT_YUV422 ? 2 : 0;
    const int w = cameraShrinkWidth, h = cameraShrinkHeight;
    if (!bytesPerPixel || !data || f.width < w || f.height < h || f.stride < f.width * bytesPerPixel ||
        length < (size_t)f.stride * (size_t)f.height)
        return false;
    std::vector<byte> packed((size_t)w * h * bytesPerPixel);
    const int packedPitch = w * bytesPerPixel;
    if (bytesPerPixel == 3) CopySubsampled24(packed.data(), packedPitch, w, h, data, f.stride, f.width, f.height);
    else CopySubsampled32(packed.data(), packedPitch, w, h, data, f.stride, f.width, f.height);
    picture->assign((size_t)w * h * 3 / 2, 0);
    byte* y = picture->data();
    byte* cb = y + w * h;
    byte* cr = cb + w * h / 4;
    if (bytesPerPixel == 3) libyuv::RGB24ToI420(packed.data(), packedPitch, y, w, cb, w / 2, cr, w / 2, w, h);
    else libyuv::YUY2ToI420(packed.data(), packedPitch, y, w, cb, w / 2, cr, w / 2, w, h);
    *reduced = f;
    reduced->planeWidth = reduced->width = w;
    reduced->planeHeight = reduced->height = h;
    reduced->stride = w;
    reduced->frameSize = h * (w + w / 2);
    reduced->format = VIDEO_FORMAT_I420;
    return true;
}

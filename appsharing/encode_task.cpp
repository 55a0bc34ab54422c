#include "appsharing/image_buffer_impl.h"
#include "sdk/common/log/instance_log.h"

EncodeApplicationTask::EncodeApplicationTask(STaskContext* context, IoMux* iomux, ImageBuffer* buffer, ShareApplication* app,
                                             ApplicationBitmap* bitmap, i32 maxNumUpates, i32 jepgQuality, i32 maxUpdateSum,
                                             IInstanceLog* log)
    : STask(context), log(log), iomux(iomux), buffer(buffer), bitmap(bitmap), app(app), maxNumUpates(maxNumUpates < 2 ? 1 : maxNumUpates),
      jepgQuality(jepgQuality), maxUpdateSum(maxUpdateSum)
{
    InstanceLogPrintf(log, imageBufferLogFlag,
                      "EncodeApplicationTask(%p)::EncodeApplicationTask pApp=%p bitmap=%p maxNumUpates=%d jepgQuality=%d maxUpdateSum=%d",
                      (void*)this, (void*)app, (void*)bitmap, maxNumUpates, jepgQuality, maxUpdateSum);
}

EncodeApplicationTask::~EncodeApplicationTask()
{
    delete bitmap;
}

void EncodeApplicationTask::SStart()
{
    // The entry's previous picture and block records belong to this task while it runs.
    PicturePixels now;
    now.pixels = (const u32*)CGImageGetBytes(bitmap->image);
    now.stride = bitmap->stride;
    now.width = bitmap->width;
    now.height = bitmap->height;
    now.bitsPerPixel = (u32)CGImageGetBitsPerPixel(bitmap->image);
    now.bitmapInfo = CGImageGetBitmapInfo(bitmap->image);
    PicturePixels before;
    if (app->previousImage) {
        before.pixels = (const u32*)CGImageGetBytes(app->previousImage);
        before.stride = (u32)(CGImageGetBytesPerRow(app->previousImage) / 4);
        before.width = app->previousWidth;
        before.height = app->previousHeight;
        before.bitsPerPixel = (u32)CGImageGetBitsPerPixel(app->previousImage);
        before.bitmapInfo = CGImageGetBitmapInfo(app->previousImage);
    }
    PictureEncoderParams params;
    params.maxNumUpdates = (u32)maxNumUpates;
    params.jpegQuality = jepgQuality;
    params.maxUpdateSum = maxUpdateSum < 0 ? 0 : (u32)maxUpdateSum;
    EncodePicture(log, now, app->previousImage ? &before : nullptr, app->blocks, !app->hasPrevious, params, this);
    if (app->previousImage) CGImageRelease(app->previousImage);
    app->previousImage = bitmap->image;
    bitmap->image = nullptr;
    app->previousWidth = bitmap->width;
    app->previousHeight = bitmap->height;
    app->hasPrevious = 1;
    Complete();
}

void EncodeApplicationTask::PictureSize(u32 width, u32 height)
{
    buffer->PostEvent(new ImageBufferIoMuxEvent(ImageBufferIoMuxEvent::NEW_RESOLUTION, bitmap->id, width, height, nullptr));
}

void EncodeApplicationTask::PictureUpdate(ImageUpdate* update)
{
    buffer->PostEvent(new ImageBufferIoMuxEvent(ImageBufferIoMuxEvent::IMAGE_UPDATE, bitmap->id, 0, 0, update));
}

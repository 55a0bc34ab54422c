#include "client/ios/core/webcam_events.h"

#include "video/camera/webcam_provider.h"

void WebcamEvents::NotifyWebcamAdded(const char* id, bool facingFront, int orientation, const char* context,
                                     const char* description)
{
    WebcamProvider::NotifyWebcamAdded(id, facingFront, (unsigned)orientation, context, description);
}

void WebcamEvents::NotifyWebcamRemoved(const char* id)
{
    WebcamProvider::NotifyWebcamRemoved(id);
}

void WebcamEvents::NotifyQueryResult(const char* context)
{
    WebcamProvider::NotifyQueryResult(context);
}

void WebcamEvents::NotifyWebcamFailed(const char* id, const char* context)
{
    WebcamProvider::NotifyWebcamFailed(id, context);
}

void WebcamEvents::NotifyWebcamSample(const char* id, u32 timestamp, u32 size, const byte* data, int width, int height,
                                      int stride, int format)
{
    WebcamProvider::NotifyWebcamSample(id, timestamp, size, data, width, height, stride, format);
}

#pragma once
// The UI's camera events (6-9 and 11) go to the core's webcam providers.
#include "client/ios/core/ios_video_events.h"

class WebcamEvents : public UIosVideoEvents {
public:
    void NotifyWebcamAdded(const char* id, bool facingFront, int orientation, const char* context,
                           const char* description) override;
    void NotifyWebcamRemoved(const char* id) override;
    void NotifyQueryResult(const char* context) override;
    void NotifyWebcamFailed(const char* id, const char* context) override;
    void NotifyWebcamSample(const char* id, u32 timestamp, u32 size, const byte* data, int width, int height,
                            int stride, int format) override;
};

#pragma once
// Where the core sends the UI's camera events (the webcam providers, once the video side exists;
// transcoding results go to the video transcoder's slots). Core thread. Texts and bytes are valid only
// during the call; contexts arrive as the hexadecimal text the UI was given.
#include "sdk/common/base/types.h"

class UIosVideoEvents {
public:
    virtual void NotifyWebcamAdded(const char* id, bool facingFront, int orientation, const char* context,
                                   const char* description) = 0;
    virtual void NotifyWebcamRemoved(const char* id) = 0;
    virtual void NotifyQueryResult(const char* context) = 0;
    virtual void NotifyWebcamFailed(const char* id, const char* context) = 0;
    virtual void NotifyWebcamSample(const char* id, u32 timestamp, u32 size, const byte* data, int width, int height,
                                    int planeHeight, int format) = 0;

protected:
    ~UIosVideoEvents() = default;
};

// Null: the events are read and dropped (camera frames still released).
void IosSetVideoEvents(UIosVideoEvents* user);
UIosVideoEvents* IosVideoEvents();

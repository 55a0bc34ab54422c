#pragma once
// Where the core sends the UI's camera and transcoding events (the webcam providers and the
// video transcoder, once the video side exists). Core thread. Texts and bytes are valid only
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
    // Without data: the session has ended.
    virtual void TranscodeResultEvent(int session, u32 timestamp, u32 duration, i16 seqDiff, u32 len,
                                      const byte* data, u32 width, u32 height, u32 stride, u32 flags) = 0;

protected:
    ~UIosVideoEvents() = default;
};

// Null: the events are read and dropped (camera frames still released).
void IosSetVideoEvents(UIosVideoEvents* user);
UIosVideoEvents* IosVideoEvents();

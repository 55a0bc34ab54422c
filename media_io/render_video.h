#pragma once
// Render streams and their provider as the video service and its channels see them: a stream
// shows a coded video stream in the remote-desktop client. This platform creates no stream, so
// only the close callbacks are ever used.
#include "sdk/common/base/types.h"

class IRenderVideoStream;

class URenderVideoProvider {
public:
    // The provider has closed; the user deletes it now.
    virtual void RenderVideoProviderCloseResult() = 0;

protected:
    ~URenderVideoProvider() = default;
};

class URenderVideoStream {
public:
    // The stream has closed; the user deletes it now.
    virtual void RenderVideoStreamCloseResult(IRenderVideoStream* stream) = 0;

protected:
    ~URenderVideoStream() = default;
};

class IRenderVideoStream {
public:
    virtual ~IRenderVideoStream() {}
    // One received RTP payload of the stream shown.
    virtual void RtpRecv(const u8* data, size_t len, u32 timestamp, int sequenceDifference, bool marker) = 0;
    virtual void Close() = 0;
};

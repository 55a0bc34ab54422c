#pragma once
// The cameras as the video device service sees them: a provider (IWebcamProvider) that reports the
// cameras of the user interface to its user (UWebcamProvider), one IWebcam per camera, and the
// user that gets each camera's pictures (UWebcam). Core thread.
#include <memory>

#include "media_io/video_format.h"
#include "sdk/common/base/types.h"

class IoMux;
class IInstanceLog;
class IWebcam;

// Pictures of started cameras: raw I420 frames, valid only during the call.
class UWebcam {
public:
    virtual void WebcamStarted(IWebcam* webcam) = 0;
    virtual void WebcamSample(IWebcam* webcam, const void* data, unsigned length, unsigned timestamp,
                              unsigned duration, const VideoFormat* format) = 0;

protected:
    ~UWebcam() = default;
};

class IWebcam {
public:
    virtual ~IWebcam() = default;
    // Asks the user interface to run the camera; the pictures come through UWebcam::WebcamSample.
    // The returned record describes what was asked for.
    virtual std::unique_ptr<VideoFormat> Start(unsigned width, unsigned height, bool hd) = 0;
    virtual void Stop() = 0;
    // UWebcamProvider::WebcamClosed follows from a later loop pass; the provider deletes the camera then.
    virtual void Close() = 0;
    virtual const char* GetDeviceId() = 0;
    // Bit 16: the camera faces the user.
    virtual unsigned GetCapabilities() = 0;
    virtual const char* GetName() = 0;
    virtual void FullIntraRequest() = 0;
    virtual bool IsLocal() = 0;
    virtual void BlankOut() = 0;
    virtual void* GetPreviewHandle() = 0;
    // The query context under which the camera was reported.
    virtual u64 GetContext() = 0;
};

class UWebcamProvider {
public:
    // The camera is gone (unplugged); it is deleted right after the call.
    virtual void WebcamLost(IWebcam* webcam, void* context) = 0;
    virtual void WebcamFailed(IWebcam* webcam, void* context) = 0;
    virtual void WebcamAdded(IWebcam* webcam, void* context) = 0;
    // Every camera of the query has been reported.
    virtual void WebcamQueryResult(void* context) = 0;
    // The camera has closed; it is deleted right after the call.
    virtual void WebcamClosed(IWebcam* webcam) = 0;
    virtual void WebcamProviderCloseResult() = 0;

protected:
    ~UWebcamProvider() = default;
};

class IWebcamProvider {
public:
    // The owner deletes the provider after WebcamProviderCloseResult.
    virtual ~IWebcamProvider() = default;
    // Reports every camera (WebcamAdded, then WebcamQueryResult); cameras known before are
    // closed first.
    virtual void QueryDevices(void* context) = 0;
    virtual void Close() = 0;

    static IWebcamProvider* Create(IoMux* iomux, UWebcamProvider* user, UWebcam* sampleUser, IInstanceLog* log);
};

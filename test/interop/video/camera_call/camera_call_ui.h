#pragma once
// The application's main-thread side of the core's video, for tests that run the core's video
// services on a loop of their own: the simulated cameras (reported, started and stopped as the
// delegate does, their pictures handed to the webcam providers) and the transcoder slots (served
// by transcoding sessions, their results handed back). Everything the main thread would do goes
// through the main queue, which Pump runs on the loop's thread. One at a time per process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/av_foundation/av_foundation.h"
#include "platform/main_queue/main_queue.h"
#include "platform/serial_queue/serial_queue.h"
#include "video/camera/active_camera.h"
#include "video/camera/webcam_provider.h"
#include "video/transcoding/transcoding_session.h"
#include "video/video_transcoder.h"

class CameraCallUi final : public UWebcamRequests,
                     public UActiveCameraEvents,
                     public UVideoTranscodeRequests,
                     public UTranscodingEvents {
public:
    CameraCallUi()
    {
        WebcamProviderSetRequests(this);
        VideoTranscoderSetRequests(this);
    }
    ~CameraCallUi()
    {
        WebcamProviderSetRequests(nullptr);
        VideoTranscoderSetRequests(nullptr);
        for (auto& [id, camera] : cameras) {
            camera->forgetEvents();
            std::shared_ptr<ActiveCamera> keep = camera;
            cameraQueue.Sync([keep] { keep->stop(); });
        }
        for (int slot = 0; slot < VideoTranscoder::slots; slot++) EndSession(slot);
        PlatformMainQueueDrain();
    }
    CameraCallUi(const CameraCallUi&) = delete;
    CameraCallUi& operator=(const CameraCallUi&) = delete;

    // Runs what reached the main thread since the last call. The loop's thread.
    size_t Pump() { return PlatformMainQueueDrain(); }

    // The connected cameras, reported unasked as the delegate does at its start.
    void ReportCameras() { Report(nullptr); }

    // Pictures handed to the core per camera.
    unsigned Pictures(const std::string& id) { return pictures[id]; }

    // The core's requests.
    void DetectWebcams(const char* context) override
    {
        std::string text = context ? context : "";
        bool given = context != nullptr;
        PlatformMainQueueAsync([this, text, given] {
            Report(given ? text.c_str() : nullptr);
            WebcamProvider::NotifyQueryResult(given ? text.c_str() : nullptr);
        });
    }
    void StartWebcam(const char* id, const char* context, int width, int height, bool hdVideo) override
    {
        if (!id) return;
        std::shared_ptr<ActiveCamera>& camera = cameras[id];
        if (!camera) camera = std::make_shared<ActiveCamera>(id, this, &cameraQueue);
        camera->setRequest(context ? context : "", width, height, hdVideo);
        std::shared_ptr<ActiveCamera> keep = camera;
        cameraQueue.Async([keep] { keep->start(); });
    }
    void StopWebcam(const char* id) override
    {
        auto it = cameras.find(id ? id : "");
        if (it == cameras.end()) return;
        std::shared_ptr<ActiveCamera> keep = it->second;
        cameraQueue.Async([keep] { keep->stop(); });
    }
    void WebcamFullIntraRequest(const char* id) override
    {
        auto it = cameras.find(id ? id : "");
        if (it != cameras.end()) it->second->requestFullIntra();
    }

    // A camera's picture (main queue): to the providers, then back to its pool.
    bool CameraSample(const char* uniqueID, u32 timestamp, const byte* data, u32 length, int width, int height,
                      int pitch, int format) override
    {
        pictures[uniqueID]++;
        WebcamProvider::NotifyWebcamSample(uniqueID, timestamp, length, data, width, height, pitch, format);
        ActiveCameraReleasePicture(data, length);
        return true;
    }

    // The transcoders' frames; null data ends the slot's session.
    void VideoTranscode(int slot, u32 timestamp, u32 duration, int seqDiff, const void* data, u32 len, u32 width,
                        u32 height, u32 stride, u32 flags, int from, int to) override
    {
        if (slot < 0 || slot >= VideoTranscoder::slots) return;
        if (!data) {
            EndSession(slot);
            PlatformMainQueueAsync([slot] { VideoTranscoderResult(slot, 0, 0, 0, 0, nullptr, 0, 0, 0, 0); });
            return;
        }
        if (!queues[slot]) queues[slot] = std::make_unique<PlatformSerialQueue>("videoDispatchQueue");
        if (!sessions[slot]) {
            sessions[slot] = TranscodingSession::Create(slot, this, queues[slot].get());
            sessions[slot]->start();
        }
        byte* copy = (byte*)malloc(len ? len : 1);
        memcpy(copy, data, len);
        sessions[slot]->transcode(timestamp, duration, (i16)seqDiff, copy, len, (int)width, (int)height, (int)stride,
                                  flags, from, to);
    }
    void TranscodeResult(int session, u32 timestamp, u32 duration, i16 seqDiff, byte* data, u32 len, u32 width,
                         u32 height, u32 stride, u32 flags) override
    {
        VideoTranscoderResult(session, timestamp, duration, seqDiff, data ? len : 0, data, width, height, stride, flags);
        free(data);
    }

private:
    void Report(const char* context)
    {
        // Front cameras first, as the delegate lists them.
        for (bool front : {true, false})
            for (const auto& d : AVCaptureDevice::devicesWithMediaType(AVMediaTypeVideo))
                if ((d->position() == AVCaptureDevicePositionFront) == front)
                    WebcamProvider::NotifyWebcamAdded(d->uniqueID().c_str(), front, 0, context,
                                                      d->localizedName().c_str());
    }
    void EndSession(int slot)
    {
        if (!sessions[slot]) return;
        sessions[slot]->stop();
        queues[slot]->Sync([] {});
        sessions[slot].reset();
    }

    PlatformSerialQueue cameraQueue{"videoCaptureQueue"};
    std::map<std::string, std::shared_ptr<ActiveCamera>> cameras;
    std::map<std::string, unsigned> pictures;
    std::unique_ptr<PlatformSerialQueue> queues[VideoTranscoder::slots];
    std::shared_ptr<TranscodingSession> sessions[VideoTranscoder::slots];
};

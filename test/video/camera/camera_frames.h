#pragma once
// What a camera hands to the core, kept by the tests: each picture copied, then given back to
// the pool at once (or held, as a slow core would).
#include <string>
#include <vector>

#include "platform/av_foundation/av_foundation_testing.h"
#include "platform/camera_pattern/camera_pattern.h"
#include "platform/main_queue/main_queue.h"
#include "video/camera/active_camera.h"

struct CameraFrames : UActiveCameraEvents {
    struct Frame {
        std::string id;
        u32 timestamp;
        int width, height, pitch, format;
        std::vector<byte> data;
        // The frame counter drawn into the picture, -1 when it does not read.
        long Counter() const
        {
            u32 c = 0;
            return CameraPatternReadCounter(data.data(), pitch, width, height, &c) ? (long)c : -1;
        }
    };
    ~CameraFrames() { ReleaseHeld(); }
    bool CameraSample(const char* uniqueID, u32 timestamp, const byte* data, u32 length, int width, int height,
                      int pitch, int format) override
    {
        frames.push_back({uniqueID, timestamp, width, height, pitch, format, std::vector<byte>(data, data + length)});
        if (hold) held.push_back({data, length});
        else ActiveCameraReleasePicture(data, length);
        return true;
    }
    void ReleaseHeld()
    {
        for (auto [data, length] : held) ActiveCameraReleasePicture(data, length);
        held.clear();
    }
    // Every running camera delivers one frame and the main queue runs it through.
    int Step()
    {
        int n = SimulatedCamerasStep();
        PlatformMainQueueDrain();
        return n;
    }
    std::vector<Frame> frames;
    bool hold = false;
    std::vector<std::pair<const byte*, u32>> held;
};

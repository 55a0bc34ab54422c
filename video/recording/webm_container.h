#pragma once
// VP8 or VP9 frames as a WebM stream for a recording session: the EBML and segment headers in
// front of the first cluster, then one cluster per frame. A cluster goes to the user when the
// next frame arrives, since only then is its duration known; the last one is dropped with the
// container. Frames before the first key frame with a picture size are dropped. Timestamps are
// in 10 us units.
#include <vector>

#include "media/media_endpoint.h"
#include "sdk/common/base/types.h"
#include "video/recording/webm_cluster.h"

class IInstanceLog;

class WebMContainer : public IMediaContainer {
public:
    WebMContainer(UMediaContainer* user, IInstanceLog* log, bool vp9);
    ~WebMContainer() override;
    WebMContainer(const WebMContainer&) = delete;
    WebMContainer& operator=(const WebMContainer&) = delete;

    void PutSample(const byte* frame, int len, u32 timestamp) override;
    // The next key frame starts a new file.
    void Initialize() override;

private:
    // Hands the pending cluster to the user with its duration filled in.
    void Emit(u32 timestamp);

    UMediaContainer* user;
    IInstanceLog* log;
    u32 firstTimestamp = 0;
    u32 lastTimestamp = 0;
    u64 lastCallTime = 0;
    bool needHeader = true;
    bool hasKeyFrame = false;
    u32 lastKeyTimestamp = 0;
    const bool vp9;
    int width = 0;
    int height = 0;
    int horizontalScale = 0;
    int verticalScale = 0;
    // The pending cluster, behind the stream's headers when it is the first one.
    std::vector<byte> pending;
    size_t headerLen = 0;
    size_t durationPos = 0;
    webm::Block pendingBlock{};
    size_t framePos = 0;
    u32 clusterTimecode = 0;
};

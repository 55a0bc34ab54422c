#include "video/recording/webm_container.h"

#include <cstring>

#include "sdk/common/base/ms_clock.h"
#include "sdk/common/crypto/random.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"
#include "video/recording/ebml.h"
#include "video/recording/vpx_frame.h"
#include "video/recording/webm_header.h"

namespace {

const u64 kContainerLogFlag = LOG_FLAG_VIDEO;
const u32 kUnitsPerMs = 100;

void RandomUuid(byte* out)
{
    random_bytes(out, 16);
    out[6] = (byte)((out[6] & 0x0F) | 0x40);
    out[8] = (byte)((out[8] & 0x3F) | 0x80);
}

}  // namespace

WebMContainer::WebMContainer(UMediaContainer* user, IInstanceLog* log, bool vp9) : user(user), log(log), vp9(vp9)
{
    InstanceLogPrintf(log, kContainerLogFlag, "WebMContainer(%p)::WebMContainer vpx=%d", (void*)this, vp9 ? 9 : 8);
}

WebMContainer::~WebMContainer()
{
    InstanceLogPrintf(log, kContainerLogFlag, "WebMContainer(%p)::~WebMContainer", (void*)this);
}

void WebMContainer::Initialize()
{
    InstanceLogPrintf(log, kContainerLogFlag, "WebMContainer(%p)::Initialize", (void*)this);
    needHeader = true;
    pending.clear();
    firstTimestamp = lastTimestamp = lastKeyTimestamp = 0;
    hasKeyFrame = false;
    width = height = horizontalScale = verticalScale = 0;
    clusterTimecode = 0;
}

void WebMContainer::Emit(u32 timestamp)
{
    webm::Block b = pendingBlock;
    b.duration = (timestamp - lastTimestamp) / kUnitsPerMs;
    if (ebml::UintLength(b.duration) == 1) {
        pending[durationPos] = (byte)b.duration;
        user->ContainerSample(pending.data(), (u32)pending.size());
    }
    else {
        // A longer duration needs a longer element: the cluster is written again behind the
        // same headers.
        b.frame = pending.data() + framePos;
        std::vector<byte> out(headerLen + webm::ClusterSize(b));
        memcpy(out.data(), pending.data(), headerLen);
        ByteWriter w(out.data() + headerLen, out.size() - headerLen);
        if (webm::WriteCluster(w, b, nullptr) && w.Offset() == w.Capacity())
            user->ContainerSample(out.data(), (u32)out.size());
    }
    pending.clear();
}

void WebMContainer::PutSample(const byte* frame, int len, u32 timestamp)
{
    u64 now = MsClock();
    VpxFrameInfo info;
    if (frame && len > 0) info = vp9 ? ReadVp9Frame(frame, (size_t)len) : ReadVp8Frame(frame, (size_t)len);
    InstanceLogPrintf(log, kContainerLogFlag,
                      "WebMContainer(%p)::PutSample %d,%d timestamp=%u firstTimestamp=%u lastTimestamp=%u off=%u "
                      "offLast=%u offKey=%u time=%llu lTime=%llu off=%llu key=%d rxSample=%p",
                      (void*)this, len, (int)pending.size(), timestamp, firstTimestamp, lastTimestamp,
                      timestamp - firstTimestamp, timestamp - lastTimestamp, timestamp - lastKeyTimestamp,
                      (unsigned long long)now, (unsigned long long)lastCallTime,
                      (unsigned long long)(now - lastCallTime), info.key, (const void*)frame);
    lastCallTime = now;
    if (!pending.empty()) Emit(timestamp);
    if (!frame || len <= 0) return;
    if (info.key && info.width && info.height) {
        if (!vp9 && len >= 10)
            InstanceLogPrintf(log, kContainerLogFlag, "WebMContainer(%p)::PutSample %x %x %x %x", (void*)this,
                              frame[6], frame[7], frame[8], frame[9]);
        width = info.width;
        height = info.height;
        horizontalScale = info.horizontalScale;
        verticalScale = info.verticalScale;
        InstanceLogPrintf(log, kContainerLogFlag, "WebMContainer(%p)::KeyFrame %dx%d %dx%d", (void*)this, width,
                          height, horizontalScale, verticalScale);
    }
    if (!width || !height) return;

    if (needHeader) firstTimestamp = timestamp;
    webm::Block b{};
    b.timecode = (timestamp - firstTimestamp) / kUnitsPerMs;
    b.key = info.key;
    b.hasReference = !info.key && hasKeyFrame;
    b.sinceKey = (timestamp - lastKeyTimestamp) / kUnitsPerMs;
    b.frame = frame;
    b.len = (size_t)len;
    headerLen = needHeader ? webm::kHeaderSize : 0;
    pending.resize(headerLen + webm::ClusterSize(b));
    ByteWriter w(pending.data(), pending.size());
    if (needHeader) {
        webm::Track t{vp9, width, height, now, {}, {}};
        byte uuid[16];
        RandomUuid(t.segmentUid);
        RandomUuid(uuid);
        memcpy(t.trackUid, uuid, sizeof t.trackUid);
        webm::WriteHeader(w, t);
    }
    if (!webm::WriteCluster(w, b, &durationPos) || w.Offset() != pending.size()) {
        pending.clear();
        return;
    }
    needHeader = false;
    framePos = pending.size() - b.len;
    pendingBlock = b;
    clusterTimecode = b.timecode;
    if (info.key) {
        hasKeyFrame = true;
        lastKeyTimestamp = timestamp;
    }
    lastTimestamp = timestamp;
}

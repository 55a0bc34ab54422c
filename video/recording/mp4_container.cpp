#include "video/recording/mp4_container.h"

#include <cstring>

#include "sdk/common/base/ms_clock.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"
#include "sdk/common/wire/byte_order.h"
#include "video/recording/mp4_boxes.h"
#include "video/rtp/annex_b.h"
#include "video/rtp/h264_nal.h"

namespace {

const u64 kContainerLogFlag = LOG_FLAG_VIDEO;

int TypeOf(const byte* nal, size_t n)
{
    return n ? H264TypeOf(nal[0]) : -1;
}

bool InMdat(int type)
{
    return type >= 0 && type != kH264Sps && type != kH264Pps && type != kH264Delimiter;
}

}  // namespace

MP4Container::MP4Container(UMediaContainer* user, IInstanceLog* log) : user(user), log(log)
{
    InstanceLogPrintf(log, kContainerLogFlag, "MP4Container(%p)::MP4Container", (void*)this);
}

MP4Container::~MP4Container()
{
    InstanceLogPrintf(log, kContainerLogFlag, "MP4Container(%p)::~MP4Container", (void*)this);
}

void MP4Container::Initialize()
{
    InstanceLogPrintf(log, kContainerLogFlag, "MP4Container(%p)::Initialize", (void*)this);
    needHeader = true;
    pending.clear();
    sps.clear();
    pps.clear();
    firstTimestamp = lastTimestamp = 0;
    durationPos = 0;
    sampleSize = 0;
    sliceType = 2;
}

bool MP4Container::ScanSample(const byte* data, size_t len)
{
    sampleSize = 0;
    AnnexBSplitter split(data, len);
    const byte* nal = nullptr;
    size_t n = 0;
    u64 total = 0;
    while (split.Next(&nal, &n)) {
        int type = TypeOf(nal, n);
        if (type == kH264Sps && sps.empty()) sps.assign(nal, nal + n);
        else if (type == kH264Pps && pps.empty()) pps.assign(nal, nal + n);
        if (InMdat(type)) total += n + 4;
    }
    // The sample size and mdat size are 32-bit fields.
    if (total == 0 || total > 0xFFFFFFF0u) {
        if (theDebug) theDebug->Printf("MP4Container(%p)::CreateMdatBox Empty Frame! dlen=%d", (void*)this, (int)len);
        return false;
    }
    sampleSize = (u32)total;
    return true;
}

void MP4Container::WriteMdat(const byte* data, size_t len, byte* p)
{
    PutBe32(p, 8 + sampleSize);
    memcpy(p + 4, "mdat", 4);
    p += 8;
    AnnexBSplitter split(data, len);
    const byte* nal = nullptr;
    size_t n = 0;
    while (split.Next(&nal, &n)) {
        int type = TypeOf(nal, n);
        if (type == kH264Sps) {
            InstanceLogPrintf(log, kContainerLogFlag, "MP4Container(%p)::CreateMdatBox nalUnitType(SPS) %d",
                              (void*)this, type);
            DecodeSps(nal, n, &sequence);
        }
        else if (type == kH264SliceNonIdr || type == kH264SliceIdr) {
            u32 firstMb = 0;
            int sliceKind = DecodeSliceType(nal, n, &firstMb);
            InstanceLogPrintf(log, kContainerLogFlag,
                              "MP4Container(%p)::DecodeSliceHeader first_mb_in_slice %u sliceType %d", (void*)this,
                              firstMb, sliceKind);
            // An IDR slice is an I slice whatever its header says.
            sliceType = type == kH264SliceIdr ? 2 : sliceKind;
        }
        if (!InMdat(type)) continue;
        PutBe32(p, (u32)n);
        memcpy(p + 4, nal, n);
        p += 4 + n;
    }
    InstanceLogPrintf(log, kContainerLogFlag, "MP4Container(%p)::CreateMdatBox len=%d mdat=%u", (void*)this, (int)len,
                      8 + sampleSize);
}

void MP4Container::PutSample(const byte* data, int len, u32 timestamp)
{
    u64 now = MsClock();
    InstanceLogPrintf(log, kContainerLogFlag,
                      "MP4Container(%p)::PutSample %d,%d timestamp=%u firstTimestamp=%u lastTimestamp=%u off=%u "
                      "offLast=%u time=%llu lTime=%llu off=%llu",
                      (void*)this, len, (int)pending.size(), timestamp, firstTimestamp, lastTimestamp,
                      timestamp - firstTimestamp, timestamp - lastTimestamp, (unsigned long long)now,
                      (unsigned long long)lastCallTime, (unsigned long long)(now - lastCallTime));
    lastCallTime = now;
    if (!pending.empty()) {
        if (durationPos) PutBe32(pending.data() + durationPos, timestamp - lastTimestamp);
        user->ContainerSample(pending.data(), (u32)pending.size());
        pending.clear();
        durationPos = 0;
    }
    if (!data || len <= 0 || !ScanSample(data, (size_t)len)) return;
    if (needHeader && (sps.empty() || pps.empty())) return;

    mp4::FileHeader header{&sequence, sps.data(), sps.size(), pps.data(), pps.size(), mp4::CreationTime(now)};
    size_t headerSize = needHeader ? mp4::FileHeaderSize(header) : 0;
    size_t mdatAt = headerSize + mp4::kMoofSize;
    pending.resize(mdatAt + 8 + sampleSize);
    // The mdat first: its SPS and slice headers give what the boxes in front of it carry.
    WriteMdat(data, (size_t)len, pending.data() + mdatAt);
    if (needHeader) firstTimestamp = timestamp;
    ByteWriter w(pending.data(), mdatAt);
    if (needHeader) mp4::WriteFileHeader(w, header);
    // Each fragment starts at its own sample's time on the track's timeline.
    mp4::WriteMoof(w, {sequenceNumber, sampleSize, sliceType == 2, timestamp - firstTimestamp});
    if (w.Failed() || w.Offset() != mdatAt) {
        pending.clear();
        return;
    }
    InstanceLogPrintf(log, kContainerLogFlag, "MP4Container(%p)::CreateMoofBox(%u) len=%u ts=%u", (void*)this,
                      sequenceNumber, sampleSize, timestamp - firstTimestamp);
    sequenceNumber++;
    needHeader = false;
    durationPos = headerSize + mp4::kDurationPos;
    lastTimestamp = timestamp;
}

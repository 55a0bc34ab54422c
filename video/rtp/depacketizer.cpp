#include "video/rtp/depacketizer.h"

#include "sdk/common/log/instance_log.h"

Depacketizer::Depacketizer(UDepacketizer* user, IInstanceLog* log, const char* name, const void* owner)
    : user(user), log(log), name(name), owner(owner), buffer(new byte[bufferSize])
{
}

Depacketizer::~Depacketizer()
{
    delete[] buffer;
}

void Depacketizer::Recv(const byte* data, int len, u32 timestamp, i16 seqDiff, bool marker)
{
    if (timestamp != lastTimestamp) {
        if (used > 0 && this->marker && !lost) {
            user->FrameComplete(buffer, used, lastTimestamp, sequenceGap);
            sequenceGap = false;
        }
        lost = seqDiff != 0;
        if (seqDiff != 0) sequenceGap = true;
        used = 0;
        ClearFrameState();
    }
    else if (seqDiff != 0) {
        lost = true;
        sequenceGap = true;
    }
    this->marker = marker;
    if (data && len > 0) Payload(data, len, timestamp, seqDiff);
    lastTimestamp = timestamp;
}

bool Depacketizer::Fits(int at, int n)
{
    if (at >= 0 && n >= 0 && n <= bufferSize - at) return true;
    if (!lost)
        InstanceLogPrintf(log, logFlag, "%s(%p)::recv frame larger than %d bytes dropped", name, owner, bufferSize);
    lost = true;
    return false;
}

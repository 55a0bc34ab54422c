// Received H.264 RTP payloads are outside input: any sequence rebuilds only frames that fit.
#include "fuzz/video/rtp/packet_feed.h"
#include "video/rtp/h264_depacketizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckedSink sink;
    H264Depacketizer d(&sink, nullptr, nullptr);
    FeedPackets(&d, data, size);
    return 0;
}

// Received VP8 RTP payloads are outside input: any sequence rebuilds only frames that fit.
#include "fuzz/video/rtp/packet_feed.h"
#include "video/rtp/vp8_depacketizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckedSink sink;
    Vp8Depacketizer d(&sink, nullptr, nullptr);
    FeedPackets(&d, data, size);
    return 0;
}

// Received video payloads are outside input: the endpoint passes every one on unchanged into the
// depacketizer of its codec, whatever the payloads, sequence differences and timer expiries; it
// never reads past a payload. Input: one codec byte (128 + 0..3), then per packet a control byte
// (bit 0: marker, bit 1: next timestamp, bit 2: the clock moves 1 s, bit 3: the difference is
// times 64, bit 4: the payload is also sent as a frame, paced when bit 5 is set), a signed
// sequence difference byte, a length byte and that many bytes (fewer at the end).
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "media/media_names.h"
#include "sdk/common/loop/iomux.h"
#include "test/sdk/common/loop/loop_test_util.h"
#include "test/video/rtp/endpoint_channel.h"
#include "video/rtp/h264_depacketizer.h"
#include "video/rtp/video_endpoint.h"
#include "video/rtp/vp8_depacketizer.h"

namespace {

struct Sink : UDepacketizer {
    void FrameComplete(const byte* data, int len, u32, bool) override
    {
        if (len <= 0 || len > Depacketizer::bufferSize) abort();
    }
};

// The channel hands what the endpoint passes on to the depacketizer, as the video channel does.
struct Chain : EndpointChannel {
    void RtpRecv(const byte* data, int len, u32 timestamp, i16 diff, bool marker) override
    {
        if (len != expectedLen || (len && memcmp(data, expected, (size_t)len) != 0)) abort();
        passed++;
        if (depacketizer) depacketizer->Recv(data, len, timestamp, diff, marker);
    }
    void RtpSend(const byte* data, int len, u32, i16, bool) override
    {
        if (len <= 0 || len > VideoChunk::bufferSize) abort();
        sentPackets++;
    }
    const byte* expected = nullptr;
    int expectedLen = 0;
    int passed = 0;
    int sentPackets = 0;
    Depacketizer* depacketizer = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    FakeClock clock;
    IoMux* mux = IoMux::Create(false, 0, false);
    mux->SetClock(&clock);
    Chain chain;
    Sink sink;
    int coder = CODEC_H264 + (data[0] & 3);
    std::unique_ptr<Depacketizer> d;
    if (coder == CODEC_H264) d = std::make_unique<H264Depacketizer>(&sink, nullptr, nullptr);
    else if (coder != CODEC_AV1) d = std::make_unique<Vp8Depacketizer>(&sink, nullptr, nullptr);
    chain.depacketizer = d.get();
    {
        VideoEndpoint ep(mux, coder, &chain, nullptr);
        u32 ts = 0;
        int packets = 0;
        size_t i = 1;
        while (i + 3 <= size) {
            byte control = data[i];
            int diff = (int8_t)data[i + 1];
            size_t n = data[i + 2];
            i += 3;
            if (n > size - i) n = size - i;
            // An exact copy, so that a read past the payload is caught.
            std::vector<byte> payload(data + i, data + i + n);
            i += n;
            if (control & 2) ts += 3000;
            if (control & 8) diff *= 64;
            chain.expected = payload.data();
            chain.expectedLen = (int)n;
            ep.Recv(payload.data(), (int)n, ts, (i16)diff, control & 1);
            packets++;
            if (control & 0x10) ep.Send(payload.data(), (int)n, ts, 0, control & 0x20 ? 2 : 1, control & 0x40);
            if (control & 4) {
                for (int t = 0; t < 100; t++) {
                    clock.Advance(10);
                    mux->RefreshClock();
                    mux->FireTimers();
                }
            }
            if (ep.QueuedChunks() > VideoEndpoint::maxQueuedChunks) abort();
        }
        if (chain.passed != packets) abort();
    }
    delete mux;
    return 0;
}

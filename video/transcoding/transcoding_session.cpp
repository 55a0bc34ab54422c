#include "video/transcoding/transcoding_session.h"

#include <cstdlib>

#include <vpx/vp8dx.h>

#include "platform/app_bridge/ios_bridge.h"
#include "platform/main_queue/main_queue.h"
#include "platform/serial_queue/serial_queue.h"

std::shared_ptr<TranscodingSession> TranscodingSession::Create(int sessionID, UTranscodingEvents* events,
                                                               PlatformSerialQueue* queue)
{
    return std::shared_ptr<TranscodingSession>(new TranscodingSession(sessionID, events, queue));
}

TranscodingSession::TranscodingSession(int sessionID, UTranscodingEvents* events, PlatformSerialQueue* queue)
    : sessionID(sessionID), events(events), queue(queue)
{
}

TranscodingSession::~TranscodingSession()
{
    // Normally stopTranscode has released everything already.
    StopH264();
    if (vpxDecoder) vpx_codec_destroy(vpxDecoder);
    if (vpxEncoderInitialized) vpx_codec_destroy(vpxEncoder);
    delete vpxDecoder;
    delete vpxEncoder;
    delete vpxEncoderCfg;
    delete vpxEncoderMap;
}

void TranscodingSession::start()
{
    queue->Async([self = shared_from_this()] { self->startTranscode(); });
}

void TranscodingSession::stop()
{
    queue->Async([self = shared_from_this()] { self->stopTranscode(); });
}

void TranscodingSession::startTranscode()
{
    vpxDecoder = new vpx_codec_ctx_t{};
    if (vpx_codec_dec_init(vpxDecoder, vpx_codec_vp8_dx(), nullptr, 0) != VPX_CODEC_OK) {
        ios_printf("VPX: vpx_codec_dec_init transcoding failed");
        delete vpxDecoder;
        vpxDecoder = nullptr;
    }
    vpxEncoder = new vpx_codec_ctx_t{};
    vpxEncoderCfg = new vpx_codec_enc_cfg_t{};
    vpxEncoderMap = new vpx_active_map_t{};
}

void TranscodingSession::stopTranscode()
{
    StopH264();
    if (vpxDecoder && vpx_codec_destroy(vpxDecoder) != VPX_CODEC_OK)
        ios_printf("VPX: vpx_codec_destroy transcoding failed");
    delete vpxDecoder;
    vpxDecoder = nullptr;
    if (vpxEncoderInitialized) {
        vpxEncoderInitialized = false;
        if (vpx_codec_destroy(vpxEncoder) != VPX_CODEC_OK) ios_printf("VPX: vpx_codec_destroy transcoding failed");
    }
    delete vpxEncoder;
    vpxEncoder = nullptr;
    delete vpxEncoderCfg;
    vpxEncoderCfg = nullptr;
    delete vpxEncoderMap;
    vpxEncoderMap = nullptr;
    std::vector<byte>().swap(activeMap);
    std::vector<byte>().swap(lastVideoFrame);
}

void TranscodingSession::transcode(u32 timestamp, u32 duration, i16 seqDiff, byte* frame, u32 length, int width,
                                   int height, int stride, u32 flags, int from, int to)
{
    auto self = shared_from_this();
    if (from == TRANSCODING_VP8) {
        queue->Async([=] { self->vpxDecode(timestamp, duration, seqDiff, frame, length, to); });
        return;
    }
    if (from == TRANSCODING_H264) {
        queue->Async([=] { self->h264Decode(timestamp, duration, seqDiff, frame, length, to); });
        return;
    }
    encoderReq.fetch_add(1, std::memory_order_relaxed);
    queue->Async([=] {
        u32 backlog = self->encoderReq.load(std::memory_order_relaxed) - self->encoderAck.load(std::memory_order_relaxed);
        if (backlog > maxEncodeBacklog) free(frame);
        else if (to == TRANSCODING_H264) self->encodeH264(timestamp, duration, seqDiff, frame, length, width, height,
                                                          stride, flags);
        else self->encodeVPX(timestamp, duration, seqDiff, frame, length, width, height, stride, flags);
        self->encoderAck.fetch_add(1, std::memory_order_relaxed);
    });
}

void TranscodingSession::onVideoTranscode(u32 timestamp, u32 duration, i16 seqDiff, byte* data, u32 length,
                                          u32 width, u32 height, u32 stride, u32 flags)
{
    PlatformMainQueueAsync([self = shared_from_this(), timestamp, duration, seqDiff, data, length, width, height,
                            stride, flags] {
        self->events->TranscodeResult(self->sessionID, timestamp, duration, seqDiff, data, length, width, height,
                                      stride, flags);
    });
}

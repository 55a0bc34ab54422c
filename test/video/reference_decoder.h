#pragma once
// A browser's video decoder for the call tests: our depacketizers rebuild the frames, libavcodec
// (H.264) or libvpx (VP8) decodes them on the spot. It takes none of the process's transcoding
// slots, which a browser, a process of its own, would not share with the services either.
// After missing packets it waits for a key frame, as a browser does.
extern "C" {
#include <libavcodec/avcodec.h>
}
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include <cstring>
#include <memory>
#include <vector>

#include "media/media_names.h"
#include "media_io/media_coder_if.h"
#include "media_io/video_format.h"
#include "sdk/common/loop/iomux.h"
#include "video/rtp/h264_depacketizer.h"
#include "video/rtp/vp8_depacketizer.h"

class ReferenceDecoder final : public IMediaDecoder, public UDepacketizer, public UIoExec {
public:
    // coder: CODEC_H264 or CODEC_VP8.
    ReferenceDecoder(IoMux* mux, UMediaDecoder* user, int coder) : mux(mux), user(user), coder(coder)
    {
        if (coder == CODEC_H264) {
            depacketizer = std::make_unique<H264Depacketizer>(this, nullptr, this);
            av = avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264));
            av->thread_count = 1;
            av->flags |= AV_CODEC_FLAG_LOW_DELAY;
            avcodec_open2(av, av->codec, nullptr);
            packet = av_packet_alloc();
            picture = av_frame_alloc();
        } else {
            depacketizer = std::make_unique<Vp8Depacketizer>(this, nullptr, this);
            vpx_codec_dec_init(&vpx, vpx_codec_vp8_dx(), nullptr, 0);
        }
    }
    ~ReferenceDecoder() override
    {
        if (coder != CODEC_H264) {
            vpx_codec_destroy(&vpx);
            return;
        }
        av_frame_free(&picture);
        av_packet_free(&packet);
        avcodec_free_context(&av);
    }

    void DecodeFrame(const void* data, int len, u32 timestamp) override
    {
        FrameComplete((const byte*)data, len, timestamp, false);
    }
    void Recv(const void* payload, int len, u32 timestamp, i16 seqDiff, bool marker) override
    {
        if (!closing) depacketizer->Recv((const byte*)payload, len, timestamp, seqDiff, marker);
    }
    int GetCoder() override { return coder; }
    // MediaDecoderCloseResult follows from the loop.
    void Close() override
    {
        if (closing) return;
        closing = true;
        mux->PostExec(this, nullptr);
    }

private:
    void IoExec(void*) override { user->MediaDecoderCloseResult(this); }

    void FrameComplete(const byte* data, int len, u32 timestamp, bool afterGap) override
    {
        if (closing || len <= 0) return;
        waitKey = waitKey || afterGap;
        if (waitKey && !IsKey(data, len)) return;
        waitKey = false;
        if (coder == CODEC_H264) DecodeH264(data, len, timestamp);
        else DecodeVp8(data, len, timestamp);
    }
    bool IsKey(const byte* data, int len) const
    {
        if (coder != CODEC_H264) return (data[0] & 1) == 0;
        // An IDR slice behind any of the Annex B start codes.
        for (int i = 0; i + 3 < len; i++)
            if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && (data[i + 3] & 0x1f) == 5) return true;
        return false;
    }
    void DecodeH264(const byte* data, int len, u32 timestamp)
    {
        padded.assign(data, data + len);
        padded.resize((size_t)len + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        packet->data = padded.data();
        packet->size = len;
        if (avcodec_send_packet(av, packet) < 0) return;
        while (avcodec_receive_frame(av, picture) == 0) {
            Deliver(picture->data, picture->linesize, picture->width, picture->height, timestamp);
            av_frame_unref(picture);
        }
    }
    void DecodeVp8(const byte* data, int len, u32 timestamp)
    {
        if (vpx_codec_decode(&vpx, data, (unsigned)len, nullptr, 0) != VPX_CODEC_OK) return;
        vpx_codec_iter_t it = nullptr;
        while (vpx_image_t* img = vpx_codec_get_frame(&vpx, &it))
            Deliver(img->planes, img->stride, (int)img->d_w, (int)img->d_h, timestamp);
    }
    // The picture as one I420 block, as our decoders hand theirs on.
    template <class Plane, class Pitch> void Deliver(Plane* planes, const Pitch* pitches, int w, int h, u32 timestamp)
    {
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        i420.resize((size_t)(w * h + 2 * cw * ch));
        byte* out = i420.data();
        for (int p = 0; p < 3; p++) {
            const int pw = p ? cw : w, ph = p ? ch : h;
            for (int r = 0; r < ph; r++, out += pw) memcpy(out, planes[p] + (size_t)r * (size_t)pitches[p], (size_t)pw);
        }
        VideoFormat f{};
        f.planeWidth = f.width = f.stride = w;
        f.planeHeight = f.height = h;
        f.frameSize = (i32)i420.size();
        f.format = VIDEO_FORMAT_I420;
        user->DecodeResult(this, i420.data(), (int)i420.size(), timestamp, 0, &f);
    }

    IoMux* const mux;
    UMediaDecoder* const user;
    const int coder;
    std::unique_ptr<Depacketizer> depacketizer;
    AVCodecContext* av = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* picture = nullptr;
    vpx_codec_ctx_t vpx{};
    std::vector<byte> padded, i420;
    bool waitKey = true, closing = false;
};

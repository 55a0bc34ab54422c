#pragma once
// ffmpeg's own audio coders (libavcodec) as independent peers of the audio channel: one
// encoder or decoder of 16-bit mono samples, one packet at a time.
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "sdk/common/base/types.h"

class AvCoder {
public:
    // name: a libavcodec coder name ("pcm_alaw", "g722", "opus", ...). The native Opus encoder
    // takes 48 kHz float samples and is experimental; the others take 16-bit samples.
    AvCoder(const char* name, bool encoder, int rate, int frameSamples = 0)
    {
        av_log_set_level(AV_LOG_ERROR);
        const AVCodec* codec = encoder ? avcodec_find_encoder_by_name(name) : avcodec_find_decoder_by_name(name);
        if (!codec) return;
        ctx = avcodec_alloc_context3(codec);
        ctx->sample_rate = rate;
        av_channel_layout_default(&ctx->ch_layout, 1);
        if (encoder) {
            ctx->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
            ctx->bit_rate = strcmp(name, "opus") == 0 ? 32000 : 64000;
            ctx->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
            if (frameSamples) ctx->frame_size = frameSamples;
            // ffmpeg's Opus encoder gathers up to 360 ms into a packet unless told otherwise.
            if (strcmp(name, "opus") == 0) av_opt_set(ctx->priv_data, "opus_delay", "20", 0);
        }
        if (avcodec_open2(ctx, codec, nullptr) < 0) {
            avcodec_free_context(&ctx);
            return;
        }
        frame = av_frame_alloc();
        packet = av_packet_alloc();
    }
    ~AvCoder()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&ctx);
    }
    AvCoder(const AvCoder&) = delete;
    AvCoder& operator=(const AvCoder&) = delete;

    bool ok() const { return ctx != nullptr; }
    int frameSize() const { return ctx->frame_size; }

    struct Packet {
        std::vector<u8> bytes;
        int64_t pts;  // of its first sample, in samples
    };

    // One frame of samples in, the packets that come out appended to `out`.
    void Encode(const i16* pcm, int n, std::vector<Packet>& out)
    {
        frame->nb_samples = n;
        frame->format = ctx->sample_fmt;
        av_channel_layout_default(&frame->ch_layout, 1);
        frame->sample_rate = ctx->sample_rate;
        av_frame_get_buffer(frame, 0);
        if (ctx->sample_fmt == AV_SAMPLE_FMT_FLTP || ctx->sample_fmt == AV_SAMPLE_FMT_FLT) {
            float* f = reinterpret_cast<float*>(frame->data[0]);
            for (int i = 0; i < n; i++) f[i] = float(pcm[i]) / 32768.0f;
        } else {
            memcpy(frame->data[0], pcm, size_t(n) * sizeof(i16));
        }
        frame->pts = pts;
        pts += n;
        avcodec_send_frame(ctx, frame);
        av_frame_unref(frame);
        while (avcodec_receive_packet(ctx, packet) == 0) {
            out.push_back({std::vector<u8>(packet->data, packet->data + packet->size), packet->pts});
            av_packet_unref(packet);
        }
    }

    // One packet in, its samples (16-bit, at the decoder's rate) appended to `out`.
    void Decode(const u8* data, size_t len, std::vector<i16>& out)
    {
        buffer.assign(data, data + len);
        buffer.resize(len + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        packet->data = buffer.data();
        packet->size = int(len);
        avcodec_send_packet(ctx, packet);
        packet->data = nullptr;
        packet->size = 0;
        while (avcodec_receive_frame(ctx, frame) == 0) {
            const int n = frame->nb_samples;
            if (frame->format == AV_SAMPLE_FMT_FLTP || frame->format == AV_SAMPLE_FMT_FLT) {
                const float* f = reinterpret_cast<const float*>(frame->data[0]);
                for (int i = 0; i < n; i++) {
                    float v = f[i] * 32768.0f;
                    out.push_back(i16(v > 32767 ? 32767 : v < -32768 ? -32768 : v));
                }
            } else {
                const i16* s = reinterpret_cast<const i16*>(frame->data[0]);
                out.insert(out.end(), s, s + n);
            }
            av_frame_unref(frame);
        }
    }

    int rate() const { return ctx->sample_rate; }

private:
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::vector<u8> buffer;
    int64_t pts = 0;
};

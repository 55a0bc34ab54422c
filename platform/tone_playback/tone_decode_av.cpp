#include "platform/tone_playback/tone_decode_av.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <memory>
#include <mutex>

namespace {

struct InputCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// An opened file with the decoder of its first audio stream.
struct AvTone {
    std::unique_ptr<AVFormatContext, InputCloser> input;
    std::unique_ptr<AVCodecContext, CodecCloser> codec;
    int stream = -1;

    bool Open(const std::string& path)
    {
        static std::once_flag quiet;
        std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
        AVFormatContext* f = nullptr;
        if (avformat_open_input(&f, path.c_str(), nullptr, nullptr) != 0) return false;
        input.reset(f);
        if (avformat_find_stream_info(f, nullptr) < 0) return false;
        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream(f, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (stream < 0 || !decoder) return false;
        codec.reset(avcodec_alloc_context3(decoder));
        if (!codec || avcodec_parameters_to_context(codec.get(), f->streams[stream]->codecpar) < 0) return false;
        return avcodec_open2(codec.get(), decoder, nullptr) == 0 && codec->sample_rate > 0 &&
               codec->ch_layout.nb_channels > 0;
    }
};

// One sample of channel c at index i, as float.
float Sample(const AVFrame* frame, int c, int i, int channels)
{
    auto format = (AVSampleFormat)frame->format;
    bool planar = av_sample_fmt_is_planar(format);
    const uint8_t* base = frame->extended_data[planar ? c : 0];
    size_t at = planar ? (size_t)i : (size_t)i * (size_t)channels + (size_t)c;
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_FLT: return reinterpret_cast<const float*>(base)[at];
    case AV_SAMPLE_FMT_DBL: return (float)reinterpret_cast<const double*>(base)[at];
    case AV_SAMPLE_FMT_S16: return (float)reinterpret_cast<const int16_t*>(base)[at] / 32768.0f;
    case AV_SAMPLE_FMT_S32: return (float)((double)reinterpret_cast<const int32_t*>(base)[at] / 2147483648.0);
    case AV_SAMPLE_FMT_U8: return ((float)base[at] - 128.0f) / 128.0f;
    default: return 0;
    }
}

void Mix(const AVFrame* frame, std::vector<float>* samples)
{
    int channels = frame->ch_layout.nb_channels;
    if (channels <= 0) return;
    for (int i = 0; i < frame->nb_samples; i++) {
        float sum = 0;
        for (int c = 0; c < channels; c++) sum += Sample(frame, c, i, channels);
        samples->push_back(sum / (float)channels);
    }
}

bool Supported(AVSampleFormat format)
{
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_S16:
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_U8: return true;
    default: return false;
    }
}

}  // namespace

bool AvToneDecodable(const std::string& path)
{
    AvTone t;
    return t.Open(path) && Supported(t.codec->sample_fmt);
}

bool AvDecodeTone(const std::string& path, std::vector<float>* samples, double* rate)
{
    AvTone t;
    if (!t.Open(path)) return false;
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    if (!packet || !frame) return false;
    samples->clear();
    auto drain = [&] {
        while (avcodec_receive_frame(t.codec.get(), frame.get()) == 0) {
            Mix(frame.get(), samples);
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(t.input.get(), packet.get()) == 0) {
        if (packet->stream_index == t.stream && avcodec_send_packet(t.codec.get(), packet.get()) == 0) drain();
        av_packet_unref(packet.get());
    }
    avcodec_send_packet(t.codec.get(), nullptr);
    drain();
    *rate = t.codec->sample_rate;
    return !samples->empty();
}

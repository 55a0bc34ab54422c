// Per-frame cost of the whole transcoding path, a moving 360p or 720p picture each time: ours is
// I420 -> session encode (on the video queue, results through the main queue) -> RTP payloads ->
// depacketizer -> session decode -> I420; the baseline calls the same libraries directly on one
// thread with the same settings (VP8: libvpx one pass, real time, error resilient, cpu-used 0;
// H.264: libx264 veryfast/zerolatency High profile, one thread, then libavcodec low delay).
// Time is wall time per frame; CPU is the whole process's CPU time (every thread) per frame, the cost
// the goal is about. The baseline is no peer but the libraries our path is built on: the gap is
// our overhead (queues, packetizing, copies), not a lead.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <poll.h>

#include <vpx/vp8cx.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>
#include <vpx/vpx_encoder.h>
extern "C" {
#include <libavcodec/avcodec.h>
#include <x264.h>
}

#include "platform/main_queue/main_queue.h"
#include "platform/serial_queue/serial_queue.h"
#include "video/rtp/h264_depacketizer.h"
#include "video/rtp/vp8_depacketizer.h"
#include "video/transcoding/transcoding_session.h"

namespace {

const int kPatterns = 30;
const size_t kMtu = 1200;

std::vector<byte> Picture(int w, int h, int n)
{
    std::vector<byte> f((size_t)w * h * 3 / 2);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) f[(size_t)y * w + x] = (byte)((x + 2 * y + 3 * n) % 200 + 28);
    for (size_t i = (size_t)w * h; i < f.size(); i++) f[i] = (byte)(128 + (i + (size_t)n) % 40);
    return f;
}

const std::vector<std::vector<byte>>& Pictures(int w, int h)
{
    static std::vector<std::vector<byte>> p360, p720;
    auto& p = w == 640 ? p360 : p720;
    if (p.empty())
        for (int n = 0; n < kPatterns; n++) p.push_back(Picture(w, h, n));
    return p;
}

struct Collect : UTranscodingEvents {
    void TranscodeResult(int, u32 ts, u32, i16, byte* data, u32 len, u32, u32, u32, u32) override
    {
        last.assign(data, data + len);
        timestamp = ts;
        count++;
        free(data);
    }
    std::vector<byte> last;
    u32 timestamp = 0;
    int count = 0;
};

struct Rebuilt : UDepacketizer {
    void FrameComplete(const byte* data, int len, u32 ts, bool) override
    {
        frame.assign(data, data + len);
        timestamp = ts;
    }
    std::vector<byte> frame;
    u32 timestamp = 0;
};

// Payloads as the endpoint would cut them: VP8 with a one-byte descriptor, H.264 as single NAL
// units or FU-A fragments.
void Packetize(const std::vector<byte>& f, bool h264, u32 ts, Depacketizer* d)
{
    std::vector<byte> p;
    if (!h264) {
        for (size_t at = 0; at < f.size(); at += kMtu - 1) {
            size_t n = std::min(kMtu - 1, f.size() - at);
            p.assign(1, (byte)(at == 0 ? 0x10 : 0x00));
            p.insert(p.end(), f.begin() + (long)at, f.begin() + (long)(at + n));
            d->Recv(p.data(), (int)p.size(), ts, 0, at + n == f.size());
        }
        return;
    }
    std::vector<std::pair<size_t, size_t>> units;
    for (size_t i = 0; i + 4 <= f.size();) {
        if (f[i] == 0 && f[i + 1] == 0 && f[i + 2] == 0 && f[i + 3] == 1) {
            if (!units.empty()) units.back().second = i - units.back().first;
            units.push_back({i + 4, 0});
            i += 4;
        }
        else i++;
    }
    if (units.empty()) return;
    units.back().second = f.size() - units.back().first;
    for (size_t u = 0; u < units.size(); u++) {
        const byte* nal = f.data() + units[u].first;
        size_t n = units[u].second;
        bool lastUnit = u + 1 == units.size();
        if (n <= kMtu) {
            d->Recv(nal, (int)n, ts, 0, lastUnit);
            continue;
        }
        for (size_t at = 1; at < n; at += kMtu - 2) {
            size_t k = std::min(kMtu - 2, n - at);
            p.assign({(byte)((nal[0] & 0xe0) | 28),
                      (byte)((at == 1 ? 0x80 : 0) | (at + k == n ? 0x40 : 0) | (nal[0] & 0x1f))});
            p.insert(p.end(), nal + at, nal + at + k);
            d->Recv(p.data(), (int)p.size(), ts, 0, lastUnit && at + k == n);
        }
    }
}

// The decoded picture as one I420 buffer, the result the session hands back.
template <typename Plane>
void CopyI420(Plane* planes, const int* strides, int w, int h, byte* out)
{
    for (int r = 0; r < h; r++, out += w) memcpy(out, planes[0] + r * strides[0], (size_t)w);
    for (int p = 1; p <= 2; p++)
        for (int r = 0; r < h / 2; r++, out += w / 2) memcpy(out, planes[p] + r * strides[p], (size_t)w / 2);
}

// Sleeps on the main queue's wake descriptor, so the process CPU time counts work, not waiting.
void WaitFor(Collect& c, int count)
{
    int fd = PlatformMainQueueWakeFd();
    while (c.count < count) {
        if (PlatformMainQueueDrain()) continue;
        if (fd < 0) {
            std::this_thread::yield();
            continue;
        }
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 10);
    }
}

// The first frames (encoder set-up, the first key frame) are left out on both sides.
const int kWarmUpFrames = 3;

void Ours(benchmark::State& state, bool h264)
{
    int w = (int)state.range(0), h = w * 9 / 16;
    const auto& pictures = Pictures(w, h);
    PlatformSerialQueue queue("videoDispatchQueue");
    Collect encoded, decoded;
    auto encoder = TranscodingSession::Create(0, &encoded, &queue);
    auto decoder = TranscodingSession::Create(1, &decoded, &queue);
    encoder->start();
    decoder->start();
    Rebuilt rebuilt;
    std::unique_ptr<Depacketizer> d;
    if (h264) d.reset(new H264Depacketizer(&rebuilt, nullptr, nullptr));
    else d.reset(new Vp8Depacketizer(&rebuilt, nullptr, nullptr));
    u32 kbps = w == 640 ? 500 : 1500;
    int n = 0;
    auto frame = [&] {
        const auto& f = pictures[(size_t)n % kPatterns];
        byte* copy = (byte*)malloc(f.size());
        memcpy(copy, f.data(), f.size());
        u32 ts = (u32)n * 3000;
        encoder->transcode(ts, 3000, 0, copy, (u32)f.size(), w, h, w, (kbps * 4 / 5) << 16 | 4u << 4 | 63u << 10,
                           TRANSCODING_RAW, h264 ? TRANSCODING_H264 : TRANSCODING_VP8);
        WaitFor(encoded, n + 1);
        Packetize(encoded.last, h264, ts, d.get());
        d->Recv(nullptr, 0, ts + 1, 0, false);  // the next timestamp lets the frame go
        byte* coded = (byte*)malloc(rebuilt.frame.size());
        memcpy(coded, rebuilt.frame.data(), rebuilt.frame.size());
        decoder->transcode(ts, 3000, 0, coded, (u32)rebuilt.frame.size(), 0, 0, 0, 0,
                           h264 ? TRANSCODING_H264 : TRANSCODING_VP8, TRANSCODING_RAW);
        WaitFor(decoded, n + 1);
        benchmark::DoNotOptimize(decoded.last.data());
        n++;
    };
    while (n < kWarmUpFrames) frame();
    for (auto _ : state) frame();
    encoder->stop();
    decoder->stop();
    queue.Sync([] {});
    PlatformMainQueueDrain();
}

void LibvpxDirect(benchmark::State& state)
{
    int w = (int)state.range(0), h = w * 9 / 16;
    const auto& pictures = Pictures(w, h);
    vpx_codec_enc_cfg_t cfg;
    vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &cfg, 0);
    u32 kbps = w == 640 ? 500 : 1500;
    cfg.g_w = (unsigned)w;
    cfg.g_h = (unsigned)h;
    cfg.g_timebase = {1, 30};
    cfg.rc_target_bitrate = kbps;
    cfg.g_pass = VPX_RC_ONE_PASS;
    cfg.g_lag_in_frames = 0;
    cfg.rc_dropframe_thresh = 0;
    cfg.rc_resize_allowed = 0;
    cfg.kf_mode = VPX_KF_AUTO;
    cfg.g_error_resilient = 1;
    cfg.rc_min_quantizer = 4;
    cfg.rc_max_quantizer = 63;
    cfg.rc_end_usage = VPX_VBR;
    cfg.kf_min_dist = cfg.kf_max_dist = 300;
    vpx_codec_ctx_t enc, dec;
    vpx_codec_enc_init(&enc, vpx_codec_vp8_cx(), &cfg, 0);
    vpx_codec_control(&enc, VP8E_SET_CPUUSED, 0);
    if (w <= 640) vpx_codec_control(&enc, VP8E_SET_SHARPNESS, 0);
    vpx_codec_control(&enc, VP8E_SET_NOISE_SENSITIVITY, w <= 640 ? 4 : 0);
    vpx_codec_control(&enc, VP8E_SET_STATIC_THRESHOLD, 1);
    vpx_codec_control(&enc, VP8E_SET_SCREEN_CONTENT_MODE, 0);
    vpx_codec_dec_init(&dec, vpx_codec_vp8_dx(), nullptr, 0);
    int n = 0;
    std::vector<byte> out;
    auto frame = [&] {
        const auto& f = pictures[(size_t)n % kPatterns];
        vpx_image_t img;
        vpx_img_wrap(&img, VPX_IMG_FMT_I420, (unsigned)w, (unsigned)h, 1, (unsigned char*)f.data());
        vpx_codec_encode(&enc, &img, n, 1, 0, VPX_DL_REALTIME);
        vpx_codec_iter_t it = nullptr;
        while (const vpx_codec_cx_pkt_t* p = vpx_codec_get_cx_data(&enc, &it)) {
            if (p->kind != VPX_CODEC_CX_FRAME_PKT) continue;
            vpx_codec_decode(&dec, (const uint8_t*)p->data.frame.buf, (unsigned)p->data.frame.sz, nullptr, 0);
            vpx_codec_iter_t dit = nullptr;
            while (const vpx_image_t* d = vpx_codec_get_frame(&dec, &dit)) {
                out.resize((size_t)w * h * 3 / 2);
                CopyI420(d->planes, d->stride, w, h, out.data());
                benchmark::DoNotOptimize(out.data());
            }
        }
        n++;
    };
    while (n < kWarmUpFrames) frame();
    for (auto _ : state) frame();
    vpx_codec_destroy(&enc);
    vpx_codec_destroy(&dec);
}

void X264AvcodecDirect(benchmark::State& state)
{
    int w = (int)state.range(0), h = w * 9 / 16;
    const auto& pictures = Pictures(w, h);
    x264_param_t p;
    x264_param_default_preset(&p, "veryfast", "zerolatency");
    p.i_threads = 1;
    p.i_width = w;
    p.i_height = h;
    p.i_csp = X264_CSP_NV12;
    p.i_fps_num = 10;
    p.i_fps_den = 1;
    p.i_keyint_max = 100;
    p.i_scenecut_threshold = 0;
    p.rc.i_rc_method = X264_RC_ABR;
    p.rc.i_bitrate = p.rc.i_vbv_max_bitrate = p.rc.i_vbv_buffer_size = 614;
    p.b_repeat_headers = 1;
    p.b_annexb = 1;
    p.vui.b_fullrange = 1;
    x264_param_apply_profile(&p, "high");
    x264_t* enc = x264_encoder_open(&p);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    dec->thread_count = 1;
    dec->flags |= AV_CODEC_FLAG_LOW_DELAY;
    avcodec_open2(dec, codec, nullptr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* picture = av_frame_alloc();
    std::vector<byte> nv12((size_t)w * h * 3 / 2), out((size_t)w * h * 3 / 2);
    int n = 0;
    auto frame = [&] {
        const auto& f = pictures[(size_t)n % kPatterns];
        // The same conversion work as the session: I420 to NV12 in, NV12 to I420 out.
        memcpy(nv12.data(), f.data(), (size_t)w * h);
        const byte* cb = f.data() + (size_t)w * h;
        const byte* cr = cb + (size_t)w * h / 4;
        for (size_t i = 0; i < (size_t)w * h / 4; i++) {
            nv12[(size_t)w * h + 2 * i] = cb[i];
            nv12[(size_t)w * h + 2 * i + 1] = cr[i];
        }
        x264_picture_t in, pic_out;
        x264_picture_init(&in);
        in.img.i_csp = X264_CSP_NV12;
        in.img.i_plane = 2;
        in.img.plane[0] = nv12.data();
        in.img.plane[1] = nv12.data() + (size_t)w * h;
        in.img.i_stride[0] = in.img.i_stride[1] = w;
        in.i_pts = n;
        x264_nal_t* nals;
        int count;
        int bytes = x264_encoder_encode(enc, &nals, &count, &in, &pic_out);
        if (bytes > 0) {
            pkt->data = nals[0].p_payload;
            pkt->size = bytes;
            avcodec_send_packet(dec, pkt);
            while (avcodec_receive_frame(dec, picture) == 0) {
                CopyI420(picture->data, picture->linesize, w, h, out.data());
                benchmark::DoNotOptimize(out.data());
            }
        }
        n++;
    };
    while (n < kWarmUpFrames) frame();
    for (auto _ : state) frame();
    x264_encoder_close(enc);
    av_frame_free(&picture);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
}

void OursVp8(benchmark::State& s) { Ours(s, false); }
void OursH264(benchmark::State& s) { Ours(s, true); }

} // namespace

BENCHMARK(OursVp8)->Arg(640)->Arg(1280)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(LibvpxDirect)->Arg(640)->Arg(1280)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(OursH264)->Arg(640)->Arg(1280)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(X264AvcodecDirect)->Arg(640)->Arg(1280)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The VP8 paths of the transcoding session, on the video queue.
#include <cstdlib>
#include <cstring>
#include <utility>

#include <vpx/vp8dx.h>

#include "platform/app_bridge/ios_bridge.h"
#include "video/transcoding/active_map.h"
#include "video/transcoding/i420_layout.h"
#include "video/transcoding/transcoding_session.h"

namespace {

const u32 flagKey = 1;
const u32 flagScreenContent = 2;
const u32 flagChangedBlocksOnly = 4;

u32 QMin(u32 flags)
{
    return flags >> 4 & 0x3f;
}

u32 QMax(u32 flags)
{
    return flags >> 10 & 0x3f;
}

// The smallest power of two >= n.
size_t PowerOfTwo(size_t n)
{
    size_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

} // namespace

void TranscodingSession::vpxDecode(u32 timestamp, u32 duration, i16 seqDiff, byte* frame, u32 length, int to)
{
    bool key = length > 0 && !(frame[0] & 1);
    i16 resultDiff = 0;
    if (!sequenceDiff.Admit(length, seqDiff, key, &resultDiff) || !vpxDecoder) {
        free(frame);
        return;
    }
    if (vpx_codec_decode(vpxDecoder, frame, length, nullptr, 0) != VPX_CODEC_OK)
        ios_printf("VPX: vpx_codec_decode transcoding failed");
    vpx_codec_iter_t iter = nullptr;
    while (const vpx_image_t* img = vpx_codec_get_frame(vpxDecoder, &iter)) {
        if (to == TRANSCODING_RAW) {
            DeliverResult(img, timestamp, duration, resultDiff, key ? flagKey : 0);
            continue;
        }
        const byte* cb = img->planes[VPX_PLANE_U];
        const byte* cr = img->planes[VPX_PLANE_V];
        if (img->fmt == VPX_IMG_FMT_YV12) std::swap(cb, cr);
        Picture p{img->planes[VPX_PLANE_Y], cb, cr, img->stride[VPX_PLANE_Y], img->stride[VPX_PLANE_U],
                  (int)img->d_w, (int)img->d_h, img->range == VPX_CR_FULL_RANGE, img->cs != VPX_CS_BT_709};
        PrepareH264Frame(p, timestamp, duration, resultDiff, key ? flagKey : 0);
    }
    free(frame);
}

void TranscodingSession::DeliverResult(const vpx_image_t* img, u32 timestamp, u32 duration, i16 seqDiff, u32 flags)
{
    u32 w = img->d_w;
    u32 h = img->d_h;
    const byte* y = img->planes[VPX_PLANE_Y];
    const byte* cb = img->planes[VPX_PLANE_U];
    const byte* cr = img->planes[VPX_PLANE_V];
    if (img->fmt == VPX_IMG_FMT_YV12) std::swap(cb, cr);
    int pitch = img->stride[VPX_PLANE_Y];
    int cpitch = img->stride[VPX_PLANE_U];
    bool contiguous = pitch == 2 * cpitch && img->stride[VPX_PLANE_V] == cpitch &&
                      cb == y + (size_t)h * (size_t)pitch && cr == cb + (size_t)(h / 2) * (size_t)cpitch;
    byte* out;
    u32 len;
    u32 stride;
    if (contiguous) {
        stride = (u32)pitch;
        len = h * (stride + stride / 2);
        out = (byte*)malloc(len);
        if (!out) return;
        memcpy(out, y, len);
    }
    else {
        stride = w;
        len = h * (w + w / 2);
        out = (byte*)malloc(len);
        if (!out) return;
        byte* p = out;
        for (u32 r = 0; r < h; r++, p += w) memcpy(p, y + (size_t)r * (size_t)pitch, w);
        for (u32 r = 0; r < h / 2; r++, p += w / 2) memcpy(p, cb + (size_t)r * (size_t)cpitch, w / 2);
        for (u32 r = 0; r < h / 2; r++, p += w / 2)
            memcpy(p, cr + (size_t)r * (size_t)img->stride[VPX_PLANE_V], w / 2);
    }
    onVideoTranscode(timestamp, duration, seqDiff, out, len, w, h, stride, flags);
}

bool TranscodingSession::InitVpxEncoder(int w, int h, u32 flags)
{
    if (vpxEncoderInitialized) {
        vpxEncoderInitialized = false;
        if (vpx_codec_destroy(vpxEncoder) != VPX_CODEC_OK) ios_printf("VPX: vpx_codec_destroy transcoding failed");
    }
    vpx_codec_err_t res = vpx_codec_enc_config_default(vpx_codec_vp8_cx(), vpxEncoderCfg, 0);
    if (res != VPX_CODEC_OK) {
        ios_printf("VideoEncoderVPX(%u)::Initialize Failed to get default codec config res=%d", (unsigned)sessionID,
                   (int)res);
        return false;
    }
    bool screen = flags & flagScreenContent;
    vpx_codec_enc_cfg_t& cfg = *vpxEncoderCfg;
    cfg.g_w = (unsigned)w;
    cfg.g_h = (unsigned)h;
    cfg.g_timebase.num = 1;
    cfg.g_timebase.den = 30;
    cfg.rc_target_bitrate = (flags >> 16) + (flags >> 18);
    cfg.g_pass = VPX_RC_ONE_PASS;
    cfg.g_lag_in_frames = 0;
    cfg.rc_dropframe_thresh = 0;
    cfg.rc_resize_allowed = 0;
    cfg.g_profile = 0;
    cfg.kf_mode = VPX_KF_AUTO;
    cfg.g_error_resilient = 1;
    cfg.rc_min_quantizer = QMin(flags);
    cfg.rc_max_quantizer = QMax(flags);
    if (screen) {
        cfg.rc_end_usage = VPX_CBR;
        cfg.rc_undershoot_pct = 100;
        cfg.rc_overshoot_pct = 15;
        cfg.rc_buf_sz = 1000;
        cfg.rc_buf_initial_sz = 500;
        cfg.rc_buf_optimal_sz = 600;
    }
    else {
        cfg.rc_end_usage = VPX_VBR;
        cfg.kf_min_dist = cfg.kf_max_dist = 10 * cfg.g_timebase.den;
        vpxEncoderMap->rows = vpxEncoderMap->cols = 0;
    }
    res = vpx_codec_enc_init(vpxEncoder, vpx_codec_vp8_cx(), vpxEncoderCfg, 0);
    if (res != VPX_CODEC_OK) {
        ios_printf("VideoEncoderVPX(%u)::Initialize Failed to initialize encoder. Res=%d", (unsigned)sessionID, (int)res);
        return false;
    }
    vpxEncoderInitialized = true;

    struct Control {
        int id;
        int value;
        bool set;
        const char* line;
    };
    const Control controls[] = {
        {VP8E_SET_CPUUSED, screen ? 8 : 0, true, "VideoEncoderVPX(%u)::VPX VP8E_SET_CPUUSED %d"},
        {VP8E_SET_SHARPNESS, 0, !screen && w <= 640, "VideoEncoderVPX(%u)::VPX VP8E_SET_SHARPNESS %d"},
        {VP8E_SET_NOISE_SENSITIVITY, !screen && w <= 640 ? 4 : 0, true,
         "VideoEncoderVPX(%u)::VPX VP8E_SET_NOISE_SENSITIVITY %d"},
        {VP8E_SET_STATIC_THRESHOLD, screen ? 100 : 1, true, "VideoEncoderVPX(%u)::VPX VP8E_SET_STATIC_THRESHOLD %d"},
        {VP8E_SET_SCREEN_CONTENT_MODE, screen ? 1 : 0, true,
         "VideoEncoderVPX(%u)::VPX VP8E_SET_SCREEN_CONTENT_MODE %d"},
    };
    for (const Control& c : controls) {
        if (!c.set) continue;
        vpx_codec_err_t rc = vpx_codec_control_(vpxEncoder, c.id, c.value);
        if (rc != VPX_CODEC_OK) ios_printf(c.line, (unsigned)sessionID, (int)rc);
    }
    if (screen) {
        vpxEncoderMap->rows = (unsigned)(h + 15) / 16;
        vpxEncoderMap->cols = (unsigned)(w + 15) / 16;
        size_t cells = PowerOfTwo((size_t)vpxEncoderMap->rows * vpxEncoderMap->cols);
        if (activeMap.size() < cells) activeMap.resize(cells);
    }
    return true;
}

void TranscodingSession::ScreenContentMap(const byte* frame, u32 length, int w, int h, int stride, u32 flags,
                                          bool fresh)
{
    size_t cells = (size_t)vpxEncoderMap->rows * vpxEncoderMap->cols;
    // The change map compares pictures of stride w; with another stride every block counts.
    bool comparable = stride == w && lastVideoFrame.size() >= length;
    if ((flags & flagKey) || !(flags & flagChangedBlocksOnly) || fresh || !comparable)
        memset(activeMap.data(), 1, cells);
    else TranscodingSessionActiveMap(frame, lastVideoFrame.data(), w, h, activeMap.data());
    vpxEncoderMap->active_map = activeMap.data();
    vpx_codec_err_t rc = vpx_codec_control_(vpxEncoder, VP8E_SET_ACTIVEMAP, vpxEncoderMap);
    if (rc != VPX_CODEC_OK)
        ios_printf("VideoEncoderVPX(%u)::EncodeSample Failed to set active map error=%d", (unsigned)sessionID, (int)rc);
    if (lastVideoFrame.size() < length) lastVideoFrame.resize(PowerOfTwo(length));
    memcpy(lastVideoFrame.data(), frame, length);
    if (QMin(flags) != vpxEncoderCfg->rc_min_quantizer || QMax(flags) != vpxEncoderCfg->rc_max_quantizer) {
        vpxEncoderCfg->rc_min_quantizer = QMin(flags);
        vpxEncoderCfg->rc_max_quantizer = QMax(flags);
        rc = vpx_codec_enc_config_set(vpxEncoder, vpxEncoderCfg);
        if (rc != VPX_CODEC_OK)
            ios_printf("VideoEncoderVPX(%u)::EncodeSample vpx_codec_enc_config_set error=%d", (unsigned)sessionID,
                       (int)rc);
    }
}

void TranscodingSession::encodeVPX(u32 timestamp, u32 duration, i16 seqDiff, byte* frame, u32 length, int w, int h,
                                   int stride, u32 flags)
{
    if (!vpxEncoder) {
        free(frame);
        return;
    }
    I420Layout layout{w, h, stride};
    if (!frame || !layout.Fits(length)) {
        ios_printf("VideoEncoderVPX(%u)::EncodeSample frame of %u bytes does not hold %dx%d stride %d", (unsigned)sessionID,
                   length, w, h, stride);
        free(frame);
        return;
    }
    bool fresh = false;
    if ((u64)w != width || (u64)h != height) {
        width = (u64)w;
        height = (u64)h;
        if (!InitVpxEncoder(w, h, flags)) {
            free(frame);
            return;
        }
        fresh = true;
    }
    if (!vpxEncoderInitialized) {
        ios_printf("vpx_codec_encode encoding failed %d %d %d %d %08x", (int)VPX_CODEC_ERROR, w, h, stride, flags);
        free(frame);
        return;
    }
    // A new target rate of the stream's encoder takes effect at once, not only at a new size.
    u32 target = (flags >> 16) + (flags >> 18);
    if (target != vpxEncoderCfg->rc_target_bitrate) {
        vpxEncoderCfg->rc_target_bitrate = target;
        vpx_codec_err_t rc = vpx_codec_enc_config_set(vpxEncoder, vpxEncoderCfg);
        if (rc != VPX_CODEC_OK)
            ios_printf("VideoEncoderVPX(%u)::EncodeSample vpx_codec_enc_config_set error=%d", (unsigned)sessionID,
                       (int)rc);
    }
    if ((flags & flagScreenContent) && vpxEncoderMap->rows) ScreenContentMap(frame, length, w, h, stride, flags, fresh);

    vpx_image_t img;
    vpx_img_wrap(&img, VPX_IMG_FMT_I420, (unsigned)w, (unsigned)h, 1, frame);
    img.bit_depth = 8;
    img.cs = VPX_CS_BT_709;
    img.range = VPX_CR_FULL_RANGE;
    img.planes[VPX_PLANE_Y] = frame;
    img.planes[VPX_PLANE_U] = frame + layout.ChromaOffset();
    img.planes[VPX_PLANE_V] = frame + layout.CrOffset();
    img.stride[VPX_PLANE_Y] = stride;
    img.stride[VPX_PLANE_U] = img.stride[VPX_PLANE_V] = stride / 2;
    vpx_codec_err_t rc = vpx_codec_encode(vpxEncoder, &img, vpxFrameIndex, 1, (flags & flagKey) ? VPX_EFLAG_FORCE_KF : 0,
                                          VPX_DL_REALTIME);
    if (rc != VPX_CODEC_OK) ios_printf("vpx_codec_encode encoding failed %d %d %d %d %08x", (int)rc, w, h, stride, flags);
    vpxFrameIndex++;
    DeliverVpxPackets(timestamp, duration, seqDiff, w, h);
    free(frame);
}

void TranscodingSession::DeliverVpxPackets(u32 timestamp, u32 duration, i16 seqDiff, int w, int h)
{
    vpx_codec_iter_t iter = nullptr;
    while (const vpx_codec_cx_pkt_t* pkt = vpx_codec_get_cx_data(vpxEncoder, &iter)) {
        if (pkt->kind != VPX_CODEC_CX_FRAME_PKT) continue;
        u32 len = (u32)pkt->data.frame.sz;
        byte* out = (byte*)malloc(len ? len : 1);
        if (!out) continue;
        memcpy(out, pkt->data.frame.buf, len);
        u32 key = (pkt->data.frame.flags & VPX_FRAME_IS_KEY) ? flagKey : 0;
        onVideoTranscode(timestamp, duration, seqDiff, out, len, (u32)w, (u32)h, (u32)w, key);
    }
}

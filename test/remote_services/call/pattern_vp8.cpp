#include "test/remote_services/call/pattern_vp8.h"

#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include "platform/camera_pattern/camera_pattern.h"

std::vector<std::vector<byte>> PatternVp8Frames(int width, int height, u32 first, int count)
{
    std::vector<std::vector<byte>> out;
    vpx_codec_enc_cfg_t cfg;
    if (vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &cfg, 0) != VPX_CODEC_OK) return out;
    cfg.g_w = (unsigned)width;
    cfg.g_h = (unsigned)height;
    cfg.g_timebase = {1, 30};
    cfg.rc_target_bitrate = 1000;
    cfg.g_lag_in_frames = 0;
    cfg.g_error_resilient = 1;
    vpx_codec_ctx_t codec;
    if (vpx_codec_enc_init(&codec, vpx_codec_vp8_cx(), &cfg, 0) != VPX_CODEC_OK) return out;
    vpx_image_t image;
    if (!vpx_img_alloc(&image, VPX_IMG_FMT_I420, (unsigned)width, (unsigned)height, 16)) {
        vpx_codec_destroy(&codec);
        return out;
    }
    for (int n = 0; n < count; n++) {
        CameraPatternDrawI420(image.planes[VPX_PLANE_Y], image.stride[VPX_PLANE_Y], image.planes[VPX_PLANE_U],
                              image.planes[VPX_PLANE_V], image.stride[VPX_PLANE_U], width, height, first + (u32)n);
        if (vpx_codec_encode(&codec, &image, n, 1, n == 0 ? VPX_EFLAG_FORCE_KF : 0, VPX_DL_REALTIME) != VPX_CODEC_OK)
            break;
        vpx_codec_iter_t iter = nullptr;
        while (const vpx_codec_cx_pkt_t* p = vpx_codec_get_cx_data(&codec, &iter))
            if (p->kind == VPX_CODEC_CX_FRAME_PKT)
                out.emplace_back((const byte*)p->data.frame.buf, (const byte*)p->data.frame.buf + p->data.frame.sz);
    }
    vpx_img_free(&image);
    vpx_codec_destroy(&codec);
    return out;
}

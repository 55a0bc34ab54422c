// The frame counter of the simulated cameras' pattern reads back from the picture, from crops to
// another aspect, from scaled copies and from VP8 as the camera encoder codes it, and refuses
// what is not a counter.
#include <gtest/gtest.h>

#include <vector>

#include <libyuv.h>
#include <vpx/vp8cx.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>
#include <vpx/vpx_encoder.h>

#include "platform/camera_pattern/camera_pattern.h"

namespace {

struct Picture {
    Picture(int w, int h) : w(w), h(h), y((size_t)w * h), cb((size_t)((w + 1) / 2) * ((h + 1) / 2)), cr(cb.size()) {}
    void Draw(u32 n) { CameraPatternDrawI420(y.data(), w, cb.data(), cr.data(), (w + 1) / 2, w, h, n); }
    int w, h;
    std::vector<byte> y, cb, cr;
};

TEST(CameraPattern, CounterReadsBackAtManySizes)
{
    for (auto [w, h] : {std::pair{640, 480}, {1280, 720}, {352, 288}, {321, 241}, {160, 90}})
        for (u32 n : {0u, 1u, 255u, 256u, 40000u, 65535u, 65536u + 7}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " frame " << n);
            Picture p(w, h);
            p.Draw(n);
            u32 got = 0;
            ASSERT_TRUE(CameraPatternReadCounter(p.y.data(), w, w, h, &got));
            EXPECT_EQ(n & 0xffff, got);
        }
}

// The cameras fill their pictures a row at a time: the same pattern as pixel by pixel, box and
// band included, whatever the size and frame number.
TEST(CameraPattern, ARowIsThePatternOfItsPixels)
{
    for (auto [w, h] : {std::pair{640, 360}, {321, 241}, {7, 5}})
        for (u32 n : {0u, 53u, 159u, 65536u + 7, 0xffffffffu}) {
            std::vector<CameraPatternSample> row((size_t)w);
            for (int y = 0; y < h; y++) {
                CameraPatternRow(y, w, h, n, row.data());
                for (int x = 0; x < w; x++) {
                    CameraPatternSample s = CameraPatternAt(x, y, w, h, n);
                    ASSERT_TRUE(s.y == row[(size_t)x].y && s.cb == row[(size_t)x].cb && s.cr == row[(size_t)x].cr)
                        << w << "x" << h << " frame " << n << " at " << x << "," << y;
                }
            }
        }
}

TEST(CameraPattern, CounterSurvivesCropsAndScaling)
{
    Picture p(650, 480);
    p.Draw(1234);
    u32 got = 0;
    // The middle 640x360 of it, as a 16:9 capture crops it.
    const byte* centre = p.y.data() + 60 * 650 + 5;
    ASSERT_TRUE(CameraPatternReadCounter(centre, 650, 640, 360, &got));
    EXPECT_EQ(1234u, got);
    // Scaled down to a quarter and up again by libyuv's bilinear filter.
    for (auto [w, h] : {std::pair{162, 120}, {1300, 960}}) {
        std::vector<byte> scaled((size_t)w * h);
        libyuv::ScalePlane(p.y.data(), 650, 650, 480, scaled.data(), w, w, h, libyuv::kFilterBilinear);
        got = 0;
        ASSERT_TRUE(CameraPatternReadCounter(scaled.data(), w, w, h, &got)) << w << "x" << h;
        EXPECT_EQ(1234u, got);
    }
}

// The camera encoder's VP8 runs the temporal denoiser (pictures up to 640 wide). Its motion search
// once found the last picture's band, shifted by whole blocks, close enough to the new one to
// paste a macroblock of it over the counter (one picture in about a hundred at 352x288, which
// pictures depending on the speed libvpx picks). Every real-time speed, each picture read back.
TEST(CameraPattern, CounterSurvivesTheCameraEncodersDenoiser)
{
    const int w = 352, h = 288, frames = 120;
    for (int speed = 4; speed <= 14; speed++) {
        SCOPED_TRACE(testing::Message() << "speed " << speed);
        vpx_codec_enc_cfg_t cfg;
        ASSERT_EQ(vpx_codec_enc_config_default(vpx_codec_vp8_cx(), &cfg, 0), VPX_CODEC_OK);
        cfg.g_w = w, cfg.g_h = h;
        cfg.g_timebase = {1, 30};
        cfg.rc_target_bitrate = 437;  // the 350 kbit/s of a camera below HD, as the encoder asks
        cfg.g_lag_in_frames = 0;
        cfg.rc_dropframe_thresh = 0;
        cfg.g_error_resilient = 1;
        cfg.rc_min_quantizer = 4, cfg.rc_max_quantizer = 63;
        cfg.rc_end_usage = VPX_VBR;
        cfg.kf_min_dist = cfg.kf_max_dist = 300;
        vpx_codec_ctx_t encoder, decoder;
        ASSERT_EQ(vpx_codec_enc_init(&encoder, vpx_codec_vp8_cx(), &cfg, 0), VPX_CODEC_OK);
        ASSERT_EQ(vpx_codec_dec_init(&decoder, vpx_codec_vp8_dx(), nullptr, 0), VPX_CODEC_OK);
        // Negative: that speed, not one libvpx picks from its own timing.
        vpx_codec_control_(&encoder, VP8E_SET_CPUUSED, -speed);
        vpx_codec_control_(&encoder, VP8E_SET_NOISE_SENSITIVITY, 4);
        vpx_codec_control_(&encoder, VP8E_SET_STATIC_THRESHOLD, 1);
        Picture p(w, h);
        std::vector<long> unread;
        for (u32 n = 0; n < frames; n++) {
            p.Draw(n);
            vpx_image_t img;
            vpx_img_wrap(&img, VPX_IMG_FMT_I420, w, h, 1, p.y.data());
            img.planes[VPX_PLANE_U] = p.cb.data(), img.planes[VPX_PLANE_V] = p.cr.data();
            img.stride[VPX_PLANE_Y] = w, img.stride[VPX_PLANE_U] = img.stride[VPX_PLANE_V] = (w + 1) / 2;
            ASSERT_EQ(vpx_codec_encode(&encoder, &img, n, 1, 0, VPX_DL_REALTIME), VPX_CODEC_OK);
            vpx_codec_iter_t it = nullptr;
            while (const vpx_codec_cx_pkt_t* pkt = vpx_codec_get_cx_data(&encoder, &it)) {
                if (pkt->kind != VPX_CODEC_CX_FRAME_PKT) continue;
                ASSERT_EQ(vpx_codec_decode(&decoder, (const uint8_t*)pkt->data.frame.buf,
                                           (unsigned)pkt->data.frame.sz, nullptr, 0), VPX_CODEC_OK);
                vpx_codec_iter_t out = nullptr;
                while (vpx_image_t* d = vpx_codec_get_frame(&decoder, &out)) {
                    u32 got = 0;
                    if (!CameraPatternReadCounter(d->planes[VPX_PLANE_Y], d->stride[VPX_PLANE_Y], w, h, &got) ||
                        got != n)
                        unread.push_back(n);
                }
            }
        }
        EXPECT_EQ(unread, std::vector<long>{}) << "pictures whose counter did not read back";
        vpx_codec_destroy(&encoder);
        vpx_codec_destroy(&decoder);
    }
}

TEST(CameraPattern, RefusesWhatIsNoCounter)
{
    std::vector<byte> grey(320 * 240, 128), black(320 * 240, 16);
    u32 got = 77;
    EXPECT_FALSE(CameraPatternReadCounter(grey.data(), 320, 320, 240, &got));
    EXPECT_FALSE(CameraPatternReadCounter(black.data(), 320, 320, 240, &got));
    EXPECT_FALSE(CameraPatternReadCounter(black.data(), 16, 16, 16, &got)) << "too narrow for its blocks";
    EXPECT_EQ(77u, got);
    // One block flipped: the check no longer matches.
    Picture p(320, 240);
    p.Draw(5);
    for (int y = 110; y < 130; y++)
        for (int x = 40; x < 50; x++) p.y[(size_t)y * 320 + x] = (byte)(235 + 16 - p.y[(size_t)y * 320 + x]);
    EXPECT_FALSE(CameraPatternReadCounter(p.y.data(), 320, 320, 240, &got));
}

}  // namespace

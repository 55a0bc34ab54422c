#include "video/video_coders.h"

#include "media/media_names.h"
#include "video/video_decoder.h"
#include "video/video_encoder_h264.h"
#include "video/video_encoder_vpx.h"

IMediaEncoder* CreateVideoEncoder(IoMux* mux, UMediaEncoder* user, IInstanceLog* log, int coder)
{
    if (coder == CODEC_VP9) return new VideoEncoderVPX(mux, user, log, true);
    if (coder == CODEC_VP8) return new VideoEncoderVPX(mux, user, log, false);
    return new VideoEncoderH264(mux, user, log);
}

IMediaDecoder* CreateVideoDecoder(IoMux* mux, UMediaDecoder* user, IInstanceLog* log, int coder)
{
    if (coder == CODEC_VP9) return new VideoDecoderVPX(mux, user, log, true);
    if (coder == CODEC_VP8) return new VideoDecoderVPX(mux, user, log, false);
    return new VideoDecoderH264(mux, user, log);
}

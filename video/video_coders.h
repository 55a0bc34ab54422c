#pragma once
// The program's video coders by codec number: CODEC_VP9 (a VP8 stream under that name),
// CODEC_VP8, anything else H.264.
#include "media_io/media_coder_if.h"

IMediaEncoder* CreateVideoEncoder(IoMux* mux, UMediaEncoder* user, IInstanceLog* log, int coder);
IMediaDecoder* CreateVideoDecoder(IoMux* mux, UMediaDecoder* user, IInstanceLog* log, int coder);

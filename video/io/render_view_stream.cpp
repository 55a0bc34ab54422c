#include "video/io/render_view_stream.h"

#include "media_io/video_format.h"
#include "platform/render_view/render_view.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"
#include "video/io/video_io.h"
#include "video/video_coders.h"

RenderViewStream::RenderViewStream(IoMux* mux, URenderVideoStream* user, IInstanceLog* log, int coder,
                                   std::shared_ptr<RenderView> view)
    : user(user), log(log), view(std::move(view)), decoder(CreateVideoDecoder(mux, this, log, coder)),
      state(renderViewStreamStates, RenderViewStreamState::Showing, {"RenderViewStream", this, log, logVideoIo}),
      posts(mux, this, {"RenderViewStream", this, log, logVideoIo})
{
    InstanceLogPrintf(log, logVideoIo, "RenderViewStream(%p)::RenderViewStream coder=%d decoder=%p", (void*)this,
                      coder, (void*)decoder);
}

RenderViewStream::~RenderViewStream()
{
    delete decoder;
}

void RenderViewStream::RtpRecv(const u8* data, size_t len, u32 timestamp, int sequenceDifference, bool marker)
{
    if (!state.Is(RenderViewStreamState::Showing) || !decoder) return;
    decoder->Recv(data, (int)len, timestamp, (i16)sequenceDifference, marker);
}

void RenderViewStream::Close()
{
    InstanceLogPrintf(log, logVideoIo, "RenderViewStream(%p)::Close decoder=%p", (void*)this, (void*)decoder);
    if (!state.Is(RenderViewStreamState::Showing)) return;
    state.Move(RenderViewStreamState::Closing);
    if (decoder) decoder->Close();
    posts.Request();
}

void RenderViewStream::DecodeResult(IMediaDecoder*, const void* data, int len, u32, u32, const VideoFormat* format)
{
    if (!state.Is(RenderViewStreamState::Showing) || !format || format->format != VIDEO_FORMAT_I420) return;
    // The luma plane is the first height rows of stride bytes.
    if (len < 0 || (i64)format->height * format->stride > len) return;
    view->Show(static_cast<const byte*>(data), format->width, format->height, format->stride);
}

void RenderViewStream::MediaDecoderCloseResult(IMediaDecoder*)
{
    delete decoder;
    decoder = nullptr;
    // The close result comes from a later pass than the decoder's.
    posts.Request();
}

void RenderViewStream::FinalClose()
{
    state.Move(RenderViewStreamState::Closed);
    user->RenderVideoStreamCloseResult(this);
}

RenderViewProvider::RenderViewProvider(IoMux* mux, URenderVideoProvider* user, IInstanceLog* log,
                                       std::shared_ptr<RenderView> view)
    : mux(mux), log(log), view(std::move(view)), platform(new RenderVideoProvider(mux, user, log))
{
}

IRenderVideoProvider* RenderViewProvider::Create(IoMux* mux, URenderVideoProvider* user, IInstanceLog* log)
{
    return new RenderViewProvider(mux, user, log, RenderView::Open());
}

IRenderVideoStream* RenderViewProvider::CreateRenderVideoStream(URenderVideoStream* user, int type, int coder)
{
    if (type != 0 || !view) return platform->CreateRenderVideoStream(user, type, coder);
    return new RenderViewStream(mux, user, log, coder, view);
}

// The program's video service, made with the real cameras, coders, image buffer and render view
// (apart from the rest, so that the tests link the service with doubles alone).
#include "video/io/render_view_stream.h"
#include "video/io/video_io.h"

namespace {

IImageBuffer* CreateImageBuffer(IoMux* mux, UImageBuffer* user, IInstanceLog* log, const ImageBufferConfig* config)
{
    return IImageBuffer::Create(mux, user, log, config);
}

const VideoIoParts kProgramParts = {IWebcamProvider::Create, IMediaEncoder::Create, IMediaDecoder::Create,
                                    CreateImageBuffer, RenderViewProvider::Create, SteadyNowMs};

}  // namespace

IVideoIo* IVideoIo::Create(IoMux* mux, IInstanceLog* log, MediaIoSettings* settings)
{
    return new VideoIo(mux, log, settings, kProgramParts);
}

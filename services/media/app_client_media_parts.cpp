#include "appsharing/channel/app_sharing_channel.h"
#include "appsharing/endpoint/app_sharing_endpoint.h"
#include "appsharing/image_buffer_factory.h"
#include "appsharing/service/app_sharing_service.h"
#include "audio/audioio/audio_io.h"
#include "audio/coreaudio/audio_phone.h"
#include "audio/headset/composite/headset_provider_composite.h"
#include "media/session/media_provider.h"
#include "services/media/app_client_media_parts.h"
#include "video/camera/webcam.h"
#include "video/io/render_view_stream.h"
#include "video/io/video_io.h"
#include "video/rtp/video_endpoint.h"
#include "video/video_coders.h"

namespace {

// The program's video service is made with the real cameras, coders, image buffer and render
// view; the tests of the service hand it doubles.
const VideoIoParts kProgramVideoParts = {IWebcamProvider::Create, CreateVideoEncoder, CreateVideoDecoder,
                                         CreateImageBuffer, RenderViewProvider::Create, SteadyNowMs};

}  // namespace

IAudioPhone* AppClientMediaParts::CreateAudioPhone(IoMux* mux, IInstanceLog* log, int frameSamples8k,
                                                   ISocketProvider* tcp)
{
    return IAudioPhone::Create(mux, log, frameSamples8k, tcp, new HeadsetProvider);
}

IAudioIo* AppClientMediaParts::CreateAudioIo(IoMux* mux, IAudioPhone* phone, int frameSamples8k,
                                             MediaIoSettings* settings)
{
    return IAudioIo::Create(mux, phone, frameSamples8k, settings);
}

IMediaProvider* AppClientMediaParts::CreateMediaProvider()
{
    return ::CreateMediaProvider({VideoEndpointFactory::Instance(), AppSharingEndpointFactory::Instance()});
}

IVideoIo* AppClientMediaParts::CreateVideoIo(IoMux* mux, IInstanceLog* log, MediaIoSettings* settings)
{
    return new VideoIo(mux, log, settings, kProgramVideoParts);
}

IVideoIoChannel* AppClientMediaParts::CreateVideoChannel(IoMux*, IVideoIo* io, UMediaIoChannel* user, IInstanceLog*)
{
    return io ? io->CreateChannel(user) : nullptr;
}

IAppSharingIo* AppClientMediaParts::CreateAppSharingIo(IoMux* mux, IInstanceLog* log, MediaIoSettings* settings)
{
    return CreateAppSharingService(mux, log, settings);
}

IAppSharingIoChannel* AppClientMediaParts::CreateAppSharingChannel(IoMux* mux, IAppSharingIo* io, UMediaIoChannel* user,
                                                                   IInstanceLog* log, const char* dn, MediaIoSettings* settings)
{
    return CreateAppSharingIoChannel(mux, io, user, log, dn, settings);
}

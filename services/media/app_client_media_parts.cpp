#include "appsharing/channel/app_sharing_channel.h"
#include "appsharing/service/app_sharing_service.h"
#include "audio/audioio/audio_io.h"
#include "audio/coreaudio/audio_phone.h"
#include "audio/headset/composite/headset_provider_composite.h"
#include "media/session/media_provider.h"
#include "services/media/app_client_media_parts.h"
#include "video/io/video_io.h"
#include "video/rtp/video_endpoint.h"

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
    return ::CreateMediaProvider(VideoEndpointFactory::Instance());
}

IVideoIo* AppClientMediaParts::CreateVideoIo(IoMux* mux, IInstanceLog* log, MediaIoSettings* settings)
{
    return IVideoIo::Create(mux, log, settings);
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

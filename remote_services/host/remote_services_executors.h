#pragma once
// The executors of the application: over its media provider and socket providers, its IAudioIo,
// IRingerIo and IVideoIo; and the device proxies of the in-session role, which mirror into the
// same services. A service the application lacks (null) gets no executor and no proxy.
#include "remote_services/executors/remote_services_umedia.h"
#include "remote_services/remote_services_if.h"

class IAudioIo;
class IRingerIo;
class IVideoIo;

class RemoteServicesExecutors : public IRemoteServicesExecutors {
public:
    RemoteServicesExecutors(const RemoteMediaResources& media, IAudioIo* audioIo, IRingerIo* ringerIo,
                            IVideoIo* videoIo = nullptr)
        : media(media), audioIo(audioIo), ringerIo(ringerIo), videoIo(videoIo)
    {
    }

    IRemoteServicesConnection* CreateUAudioIo(URemoteServicesMedia* owner, IInstanceLog* log) override;
    IRemoteServicesConnection* CreateUVideoIo(URemoteServicesMedia* owner, IInstanceLog* log) override;
    IRemoteServicesConnection* CreateURingerIo(URemoteServicesMedia* owner, IInstanceLog* log) override;
    IRemoteServicesUMedia* CreateUMedia(URemoteServicesMedia* owner, URemoteServicesConnection* connection, int id,
                                        int callId, MediaType mediaType, IInstanceLog* log) override;
    // The proxies mirror into the same services.
    IRemoteServicesIAudioIo* CreateIAudioIo(IoMux* iomux, URemoteServicesMedia* owner, IInstanceLog* log) override;
    IRemoteServicesIRingerIo* CreateIRingerIo(IoMux* iomux, IInstanceLog* log) override;
    IRemoteServicesIVideoIo* CreateIVideoIo(IoMux* iomux, URemoteServicesMedia* owner, IInstanceLog* log) override;

private:
    const RemoteMediaResources media;
    IAudioIo* const audioIo;
    IRingerIo* const ringerIo;
    IVideoIo* const videoIo;
};

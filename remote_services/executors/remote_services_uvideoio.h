#pragma once
// The video executor: carries out the remote client's "IVideoIo" and "IVideoIoChannel" messages
// on the application's IVideoIo (camera list, a camera with its local encoder, the per-call
// channels, application sharing) and reports the local camera events and the shareable desktops
// back as "UVideoIo" messages while the relay is connected. Each channel it creates is handed to
// the media executor of the same call, which owns it from then on.
//
// The local encoder starts once both a camera and a channel's coder are known, whichever of
// "StartVideoDevice" and "Initialize" comes second.
#include "media_io/app_sharing_io_if.h"
#include "media_io/video_io_if.h"
#include "remote_services/executors/remote_channel_records.h"
#include "remote_services/executors/remote_device_events.h"
#include "remote_services/remote_services_if.h"

class RemoteMessage;

// The channel id under which the executor runs the local camera encoder.
extern const char* const remoteLocalVideoChannelId;

class RemoteServicesUVideoIo : public UVideoIo,
                               public RemoteDeviceEvents,
                               public UAppSharingIo,
                               public IRemoteServicesConnection {
public:
    RemoteServicesUVideoIo(IVideoIo* videoIo, URemoteServicesMedia* owner, IInstanceLog* log);
    ~RemoteServicesUVideoIo() override;

    void Message(const char* mt, json_io* msg, u16 base) override;
    void RemoteServerConnected(URemoteServicesConnection* connection) override;
    void RemoteServerDisconnected() override;

    // UVideoIo: the application's service is not ours to close.
    void CloseVideoIoComplete() override {}
    // UAppSharingIo: desktops are offered to the client, every removal is passed on.
    void AddAppSharingApplication(unsigned id, const char* name, const char* description, const char* hwId,
                                  const char* icon, const char* thumbnail, bool isDesktop) override;
    void RemoveAppSharingApplication(unsigned id) override;

private:
    // The client's calls of the service.
    void QueryDevices(const json_io* msg, u16 base);
    void StartVideoDevice(const json_io* msg, u16 base);
    void StopDevice(const json_io* msg, u16 base);
    void SubscribeApplications(const json_io* msg, u16 base);
    void RemoteShareApplication(const json_io* msg, u16 base);
    void RemoteUnshareApplication(const json_io* msg, u16 base);
    void ShareApplication(const json_io* msg, u16 base);
    void UnshareApplication(const json_io* msg, u16 base);
    // The calls of a channel, each naming its call by callId.
    void ChannelCreate(const json_io* msg, u16 base);
    void ChannelInitialize(const json_io* msg, u16 base);
    void ChannelOpen(const json_io* msg, u16 base);
    void ChannelClose(const json_io* msg, u16 base);
    // The channel of the message's call; null (logged under name) when there is none.
    IVideoIoChannel* FindChannel(const char* name, const json_io* msg, u16 base, int* callId);
    void Register();
    void Unregister();

    IVideoIo* const videoIo;
    URemoteServicesMedia* const owner;
    // The coder of the last "Initialize"; -1 before the first.
    int currentCoder;
    char* startedDevice;
    // A device and sharing user of the video service from the first message or the relay's
    // arrival until the relay goes.
    bool registered;
    RemoteChannelRecords<IVideoIoChannel> channels;
    // The context of the executor's own queries: the service reads it as a session's query
    // context, so it is one (of no session and no application).
    QueryContext queryContext;
};

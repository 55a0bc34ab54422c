#include "remote_services/executors/remote_services_uvideoio.h"

#include <cstdlib>
#include <string>

#include "media/media_names.h"
#include "remote_services/messages/video_messages.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/text/str_dup.h"

const char* const remoteLocalVideoChannelId = "12345678-abcd-0000-abcd-123456789012";

RemoteServicesUVideoIo::RemoteServicesUVideoIo(IVideoIo* videoIo, URemoteServicesMedia* owner, IInstanceLog* log)
    : RemoteDeviceEvents(RemoteInterface::UVideoIo, log), videoIo(videoIo), owner(owner), currentCoder(-1), startedDevice(nullptr),
      registered(false), channels(owner, MediaType::Video), queryContext(nullptr, nullptr, nullptr)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesUVideoIo(%p)::RemoteServicesUVideoIo videoIo=%p",
                      (void*)this, (void*)videoIo);
}

RemoteServicesUVideoIo::~RemoteServicesUVideoIo()
{
    free(startedDevice);
}

void RemoteServicesUVideoIo::Message(const char* mt, json_io* msg, u16 base)
{
    RemoteCallOf call;
    bool callIdPresent = RemoteRead(msg, base, &call);
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesUVideoIo(%p)::Message type=%s callId=%d present=%d",
                      (void*)this, mt, call.callId, callIdPresent);
    static const RemoteHandler<RemoteServicesUVideoIo> handlers[] = {
        {remote_mt::QueryDevices, &RemoteServicesUVideoIo::QueryDevices},
        {remote_mt::StartVideoDevice, &RemoteServicesUVideoIo::StartVideoDevice},
        {remote_mt::StopDevice, &RemoteServicesUVideoIo::StopDevice},
        {remote_mt::SubscribeApplications, &RemoteServicesUVideoIo::SubscribeApplications},
        {remote_mt::RemoteShareApplication, &RemoteServicesUVideoIo::RemoteShareApplication},
        {remote_mt::RemoteUnshareApplication, &RemoteServicesUVideoIo::RemoteUnshareApplication},
        {remote_mt::ShareApplication, &RemoteServicesUVideoIo::ShareApplication},
        {remote_mt::UnshareApplication, &RemoteServicesUVideoIo::UnshareApplication},
    };
    static const RemoteHandler<RemoteServicesUVideoIo> channelHandlers[] = {
        {remote_mt::CreateChannel, &RemoteServicesUVideoIo::ChannelCreate},
        {remote_mt::Initialize, &RemoteServicesUVideoIo::ChannelInitialize},
        {remote_mt::Open, &RemoteServicesUVideoIo::ChannelOpen},
        {remote_mt::Close, &RemoteServicesUVideoIo::ChannelClose},
    };
    Register();
    if (!RemoteDispatch(handlers, this, mt, msg, base) && callIdPresent)
        RemoteDispatch(channelHandlers, this, mt, msg, base);
}

void RemoteServicesUVideoIo::QueryDevices(const json_io*, u16)
{
    videoIo->AddDeviceIoUser(this);
    videoIo->QueryDevices(&queryContext);
}

void RemoteServicesUVideoIo::StartVideoDevice(const json_io* msg, u16 base)
{
    RemoteStartVideoDevice d;
    RemoteRead(msg, base, &d);
    if (currentCoder != -1) videoIo->StartLocalVideoEncoder(nullptr, remoteLocalVideoChannelId, currentCoder, true);
    videoIo->StartVideoDevice(nullptr, nullptr, d.deviceId, d.width, d.height, d.deviceMode);
    free(startedDevice);
    startedDevice = str_dup(d.deviceId);
}

void RemoteServicesUVideoIo::StopDevice(const json_io* msg, u16 base)
{
    RemoteDeviceOf d;
    RemoteRead(msg, base, &d);
    videoIo->StopDevice(nullptr, d.deviceId);
    videoIo->StopLocalVideoEncoder(nullptr, remoteLocalVideoChannelId, CODEC_VP8);
    free(startedDevice);
    startedDevice = nullptr;
}

void RemoteServicesUVideoIo::SubscribeApplications(const json_io*, u16)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesUVideoIo(%p)::Message ignore SubscribeApplications",
                      (void*)this);
}

void RemoteServicesUVideoIo::RemoteShareApplication(const json_io*, u16)
{
    videoIo->RemoteShareApplication();
}

void RemoteServicesUVideoIo::RemoteUnshareApplication(const json_io*, u16)
{
    videoIo->RemoteUnshareApplication();
}

void RemoteServicesUVideoIo::ShareApplication(const json_io* msg, u16 base)
{
    RemoteApplicationOf a;
    RemoteRead(msg, base, &a);
    videoIo->ShareApplication(nullptr, (unsigned)a.id);
}

void RemoteServicesUVideoIo::UnshareApplication(const json_io* msg, u16 base)
{
    RemoteApplicationOf a;
    RemoteRead(msg, base, &a);
    videoIo->UnshareApplication(nullptr, (unsigned)a.id);
}

void RemoteServicesUVideoIo::ChannelCreate(const json_io* msg, u16 base)
{
    RemoteCallOf call;
    RemoteRead(msg, base, &call);
    UMediaIoChannel* user = channels.Replace(call.callId);
    if (!user) {
        InstanceLogPrintf(log, remoteServicesLogFlag,
                          "RemoteServicesUVideoIo(%p)::Message failed to get channel user callId=%d", (void*)this,
                          call.callId);
        return;
    }
    IVideoIoChannel* channel = videoIo->CreateChannel(user);
    // Never opened, a channel nobody took goes at once.
    if (channel && !channels.Hand(channel, call.callId)) delete channel;
}

IVideoIoChannel* RemoteServicesUVideoIo::FindChannel(const char* name, const json_io* msg, u16 base, int* callId)
{
    RemoteCallOf call;
    RemoteRead(msg, base, &call);
    *callId = call.callId;
    IVideoIoChannel* channel = channels.Find(call.callId);
    if (!channel)
        InstanceLogPrintf(log, remoteServicesLogFlag,
                          "RemoteServicesUVideoIo(%p)::Message %s videoIoChannel not found callId=%d", (void*)this,
                          name, call.callId);
    return channel;
}

void RemoteServicesUVideoIo::ChannelInitialize(const json_io* msg, u16 base)
{
    int callId;
    IVideoIoChannel* channel = FindChannel("InitializeChannel", msg, base, &callId);
    if (!channel) return;
    RemoteInitializeVideoChannel c;
    RemoteRead(msg, base, &c);
    channel->Initialize(nullptr, c.channelId, c.coder, c.connType, true);
    currentCoder = c.coder;
    if (startedDevice) videoIo->StartLocalVideoEncoder(nullptr, remoteLocalVideoChannelId, c.coder, true);
    owner->MediaIoChannelInitialized(channel, ToInt(MediaType::Video), callId);
}

void RemoteServicesUVideoIo::ChannelOpen(const json_io* msg, u16 base)
{
    int callId;
    if (IVideoIoChannel* channel = FindChannel(remote_mt::Open, msg, base, &callId)) channel->Open();
}

void RemoteServicesUVideoIo::ChannelClose(const json_io* msg, u16 base)
{
    int callId;
    if (FindChannel(remote_mt::Close, msg, base, &callId)) channels.Close(callId);
}

void RemoteServicesUVideoIo::RemoteServerConnected(URemoteServicesConnection* c)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesUVideoIo(%p)::RemoteServerConnected videoIo=%p",
                      (void*)this, (void*)videoIo);
    connection = c;
    if (c) Register();
}

void RemoteServicesUVideoIo::RemoteServerDisconnected()
{
    connection = nullptr;
    // Also without a connection: a client that started something before the session side
    // announced itself leaves nothing behind either.
    if (!registered) return;
    channels.CloseAll();
    // The camera of a client that is gone would run into the next link; its encoder stays, as
    // the next client's coder takes it over.
    if (startedDevice) {
        videoIo->StopDevice(nullptr, startedDevice);
        free(startedDevice);
        startedDevice = nullptr;
    }
    Unregister();
}

void RemoteServicesUVideoIo::Register()
{
    // The video service completes its close only once its device users have left, so it
    // outlives every call the executor makes on it.
    if (registered) return;
    registered = true;
    videoIo->AddDeviceIoUser(this);
    videoIo->AddAppSharingIoUser(this);
}

void RemoteServicesUVideoIo::Unregister()
{
    registered = false;
    videoIo->RemoveAppSharingIoUser(this);
    // The last call: the service may complete its close from here on.
    videoIo->RemoveDeviceIoUser(this);
}

void RemoteServicesUVideoIo::AddAppSharingApplication(unsigned id, const char* name, const char* description,
                                                      const char*, const char* icon, const char* thumbnail,
                                                      bool isDesktop)
{
    InstanceLogPrintf(log, remoteServicesLogFlag,
                      "RemoteServicesUVideoIo(%p)::AddAppSharingApplication id=%d name=%s desc=%s isDesktop=%d user=%p",
                      (void*)this, (int)id, name ? name : "", description ? description : "", isDesktop,
                      (void*)connection);
    // Only desktops are offered to the client: its own windows are the session's.
    if (!name || !isDesktop) return;
    const char* suffix = " (local PC)";
    std::string shownName = *name ? std::string(name) + suffix : std::string();
    std::string shownDescription;
    if (description) shownDescription = *description ? std::string(description) + suffix : std::string();
    RemoteMessage m(RemoteInterface::UVideoIo, remote_mt::AddAppSharingApplication);
    RemoteWrite(&m, m.Root(),
                RemoteSharedApplication{(int)id, shownName.c_str(),
                                               description ? shownDescription.c_str() : nullptr, icon, thumbnail, true});
    m.Send(connection, log, remoteServicesLogFlag, "RemoteServicesUVideoIo::AddAppSharingApplication:");
}

void RemoteServicesUVideoIo::RemoveAppSharingApplication(unsigned id)
{
    RemoteMessage m(RemoteInterface::UVideoIo, remote_mt::RemoveAppSharingApplication);
    RemoteWrite(&m, m.Root(), RemoteApplicationOf{(int)id});
    m.Send(connection, log, remoteServicesLogFlag, "RemoteServicesUVideoIo::RemoveAppSharingApplication:");
}

#include "remote_services/remote_services_uvideoio.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "media/media_names.h"
#include "remote_services/remote_message.h"
#include "sdk/common/json/json.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/text/str_dup.h"

const char* const remoteLocalVideoChannelId = "12345678-abcd-0000-abcd-123456789012";

RemoteServicesUVideoIo::RemoteServicesUVideoIo(IVideoIo* videoIo, URemoteServicesMedia* owner, IInstanceLog* log)
    : RemoteDeviceEvents("UVideoIo", log), videoIo(videoIo), owner(owner), currentCoder(-1), startedDevice(nullptr),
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
    bool callIdPresent = false;
    int callId = msg->get_int(base, "callId", &callIdPresent);
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesUVideoIo(%p)::Message type=%s callId=%d present=%d",
                      (void*)this, mt, callId, callIdPresent);
    const char* deviceId = msg->get_string(base, "deviceId");
    Register();
    if (!strcmp(mt, "QueryDevices")) {
        videoIo->AddDeviceIoUser(this);
        videoIo->QueryDevices(&queryContext);
    }
    else if (!strcmp(mt, "StartVideoDevice")) {
        if (currentCoder != -1) videoIo->StartLocalVideoEncoder(nullptr, remoteLocalVideoChannelId, currentCoder, true);
        videoIo->StartVideoDevice(nullptr, nullptr, deviceId, msg->get_int(base, "width"),
                                  msg->get_int(base, "height"), msg->get_int(base, "deviceMode"));
        free(startedDevice);
        startedDevice = str_dup(deviceId);
    }
    else if (!strcmp(mt, "StopDevice")) {
        videoIo->StopDevice(nullptr, deviceId);
        videoIo->StopLocalVideoEncoder(nullptr, remoteLocalVideoChannelId, CODEC_VP8);
        free(startedDevice);
        startedDevice = nullptr;
    }
    else if (!strcmp(mt, "SubscribeApplications")) {
        InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesUVideoIo(%p)::Message ignore SubscribeApplications",
                          (void*)this);
    }
    else if (!strcmp(mt, "RemoteShareApplication")) {
        videoIo->RemoteShareApplication();
    }
    else if (!strcmp(mt, "RemoteUnshareApplication")) {
        videoIo->RemoteUnshareApplication();
    }
    else if (!strcmp(mt, "ShareApplication")) {
        videoIo->ShareApplication(nullptr, (unsigned)msg->get_int(base, "id"));
    }
    else if (!strcmp(mt, "UnshareApplication")) {
        videoIo->UnshareApplication(nullptr, (unsigned)msg->get_int(base, "id"));
    }
    else if (callIdPresent) {
        ChannelMessage(mt, msg, base, callId);
    }
}

void RemoteServicesUVideoIo::CreateChannel(int callId)
{
    UMediaIoChannel* user = channels.Replace(callId);
    if (!user) {
        InstanceLogPrintf(log, remoteServicesLogFlag,
                          "RemoteServicesUVideoIo(%p)::Message failed to get channel user callId=%d", (void*)this,
                          callId);
        return;
    }
    IVideoIoChannel* channel = videoIo->CreateChannel(user);
    // Never opened, a channel nobody took goes at once.
    if (channel && !channels.Hand(channel, callId)) delete channel;
}

void RemoteServicesUVideoIo::ChannelMessage(const char* mt, json_io* msg, u16 base, int callId)
{
    if (!strcmp(mt, "CreateChannel")) {
        CreateChannel(callId);
        return;
    }
    bool initialize = !strcmp(mt, "Initialize"), open = !strcmp(mt, "Open"), close = !strcmp(mt, "Close");
    if (!initialize && !open && !close) return;
    IVideoIoChannel* channel = channels.Find(callId);
    if (!channel) {
        InstanceLogPrintf(log, remoteServicesLogFlag,
                          "RemoteServicesUVideoIo(%p)::Message %s videoIoChannel not found callId=%d", (void*)this,
                          initialize ? "InitializeChannel" : mt, callId);
        return;
    }
    if (initialize) {
        int coder = msg->get_int(base, "coder");
        channel->Initialize(nullptr, msg->get_string(base, "channelId"), coder, msg->get_int(base, "connType"), true);
        currentCoder = coder;
        if (startedDevice) videoIo->StartLocalVideoEncoder(nullptr, remoteLocalVideoChannelId, coder, true);
        owner->MediaIoChannelInitialized(channel, ToInt(MediaType::Video), callId);
    }
    else if (open) {
        channel->Open();
    }
    else {
        channels.Close(callId);
    }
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
    RemoteMessage m("UVideoIo", "AddAppSharingApplication");
    m.Int(m.Root(), "id", (int)id);
    m.String(m.Root(), "name", shownName.c_str());
    m.String(m.Root(), "desc", description ? shownDescription.c_str() : nullptr);
    m.String(m.Root(), "icon", icon);
    m.String(m.Root(), "thumbnail", thumbnail);
    m.Bool(m.Root(), "isDesktop", true);
    m.Send(connection, log, remoteServicesLogFlag, "RemoteServicesUVideoIo::AddAppSharingApplication:");
}

void RemoteServicesUVideoIo::RemoveAppSharingApplication(unsigned id)
{
    RemoteMessage m("UVideoIo", "RemoveAppSharingApplication");
    m.Int(m.Root(), "id", (int)id);
    m.Send(connection, log, remoteServicesLogFlag, "RemoteServicesUVideoIo::RemoveAppSharingApplication:");
}

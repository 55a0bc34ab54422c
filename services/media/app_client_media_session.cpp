#include "services/media/app_client_media_session.h"

#include <cstdlib>
#include <cstring>

#include "audio/headset/hook_keys.h"
#include "media/app_sharing_container.h"
#include "sdk/common/app_platform/app_log.h"
#include "sdk/common/json/json.h"
#include "sdk/common/text/str_dup.h"
#include "services/media/media_connection.h"
#include "video/recording/mp4_container.h"
#include "video/recording/webm_container.h"

namespace {

int DeviceMode(const char* mode)
{
    if (mode && !strcmp(mode, "Playback")) return 1;
    if (mode && !strcmp(mode, "Communication")) return 2;
    return 0;
}

bool SameText(const char* a, const char* b)
{
    return a == nullptr ? b == nullptr : b && !strcmp(a, b);
}

}  // namespace

const char* AppClientMediaSession::TypeName(int type)
{
    static const char* const names[] = {"Audio",           "Video",           "VideoAppSharing",  "AppSharing",
                                        "MP4Container",    "WebMVP8Container", "WebMVP9Container", "AppSharingContainer"};
    return type >= 0 && type < 8 ? names[type] : "Unknown";
}

AppClientMediaSession::AppClientMediaSession(AppClientMedia* service, IoMux* mux, IMediaProvider* mediaProvider,
                                             const AppClientMediaProviders& providers, ISocketContext* socketContext,
                                             IDeviceIo* deviceIo, int type, const char* id, bool local,
                                             MediaIoSettings* settings)
    : AppWebsocket(service->Plugin(), service, nullptr), mediaProvider(mediaProvider), mux(mux), type(type),
      settings(settings), providers(providers), socketContext(socketContext), id(str_dup(id)), local(local),
      deviceIo(deviceIo), service(service)
{
    tones.reserve(16);
    if (type == AppClientMedia::MP4_CONTAINER) container = new MP4Container(this, log);
    else if (type == AppClientMedia::WEBM_VP8_CONTAINER) container = new WebMContainer(this, log, false);
    else if (type == AppClientMedia::WEBM_VP9_CONTAINER) container = new WebMContainer(this, log, true);
    else if (type == AppClientMedia::APPSHARING_CONTAINER) container = new AppSharingContainer(this, service);
    InstanceLogPrintf(log, appLogFlag, "AppClientMediaSession(%p)::AppClientMediaSession %s (%p) container %p", this,
                      TypeName(type), deviceIo, container);
}

AppClientMediaSession::~AppClientMediaSession()
{
    int count = 0;
    for (MediaConnection* c = connections.first; c; c = c->next) count++;
    InstanceLogPrintf(log, appLogFlag,
                      "AppClientMediaSession(%p)::~AppClientMediaSession media %d container %p connections %d local %d",
                      this, type, container, count, local);
    if (type == AppClientMedia::APPSHARING_CONTAINER && service->AppSharingIo())
        service->AppSharingIo()->RemoveRemoteContainer(this, AppClientMedia::APPSHARING_CONTAINER);
    delete container;
    free(id);
    free(pbx);
    if (queryContext) service->ReleaseQueryContext(queryContext);
    service->RemoveSession(this);
}

const char* AppClientMediaSession::LoginPassword()
{
    return service->Password();
}

void AppClientMediaSession::AppWebsocketBinaryMessage(const void* data, size_t length)
{
    InstanceLogPrintf(log, appLogFlag, "AppClientMediaSession(%p)::AppWebsocketBinaryMessage(%s) len=%d", this,
                      type == AppClientMedia::AUDIO   ? "audio"
                      : type == AppClientMedia::VIDEO ? "video"
                                                      : "appSharing",
                      (int)length);
    if (type == AppClientMedia::APPSHARING_CONTAINER && service->AppSharingIo())
        service->AppSharingIo()->SignalingMessage(this, data, length);
    AppWebsocketMessageComplete();
}

void AppClientMediaSession::ContainerSample(const byte* data, u32 len)
{
    InstanceLogPrintf(log, appLogFlag, "AppClientMediaSession(%p)::ContainerSample %d", this, (int)len);
    AppWebsocketSendBinary(data, len);
}

void AppClientMediaSession::AppWebsocketClosed()
{
    int count = 0;
    for (MediaConnection* c = connections.first; c; c = c->next) count++;
    InstanceLogPrintf(log, appLogFlag, "AppClientMediaSession(%p)::AppWebsocketClosed connections=%d media=%d", this,
                      count, type);
    closed = true;
    if (!connections.first) {
        delete this;
        return;
    }
    // A close may complete at once and delete its connection: walk with the next one in hand.
    for (MediaConnection *c = connections.first, *next; c; c = next) {
        next = c->next;
        if (!c->Closed()) c->Close();
    }
}

MediaConnection* AppClientMediaSession::GetConnectionByChannelID(const char* channel, int streamKind, int t)
{
    InstanceLogPrintf(log, appLogFlag, "AppClientMediaSession(%p)::GetConnectionByChannelID %s (%d)", this,
                      channel ? channel : "", streamKind);
    for (MediaConnection* c = connections.first; c; c = c->next) {
        InstanceLogPrintf(log, appLogFlag,
                          "AppClientMediaSession(%p)::GetConnectionByChannelID (%s,%d,%d) != (%s,%d,%d) closing=%d",
                          this, c->ChannelId() ? c->ChannelId() : "", c->StreamKind(), ToInt(c->Type()),
                          channel ? channel : "", streamKind, t, c->Releasing());
        if (!c->Releasing() && channel && c->ChannelId() && !strcmp(c->ChannelId(), channel) &&
            c->StreamKind() == streamKind && c->Type() == ToMediaType(t))
            return c;
    }
    return nullptr;
}

void AppClientMediaSession::RemoveConnection(MediaConnection* connection)
{
    InstanceLogPrintf(log, appLogFlag, "AppClientMediaSession(%p)::RemoveConnection %p", this, connection);
    connection->remove();
    if (closed && !connections.first) delete this;
}

IAudioIo* AppClientMediaSession::Audio()
{
    return type == AppClientMedia::AUDIO ? static_cast<IAudioIo*>(deviceIo) : nullptr;
}

void AppClientMediaSession::AppWebsocketMessage(json_io& msg, u16 base, const char* mt, const char* src)
{
    const char* channel = msg.get_string(base, "channel");
    const char* kind = msg.get_string(base, "type");
    const char* app = msg.get_string(base, "app");
    const char* device = msg.get_string(base, "device");
    InstanceLogPrintf(log, appLogFlag,
                      "AppClientMediaSession(%p)::AppWebsocketMessage msg=%s app=%s type=(%s) src=%s sip=%s ch=(%s)",
                      this, mt, GetApp() ? GetApp() : "", kind ? kind : "", src ? src : "", GetSip() ? GetSip() : "",
                      channel ? channel : "");
    if (!strcmp(mt, "AllocChannel")) {
        if (channel) AllocChannel(msg, base, channel);
    } else if (!strcmp(mt, "ConnectChannel") || !strcmp(mt, "ReleaseChannel")) {
        if (channel) {
            MediaConnection* c = GetConnectionByChannelID(channel, MediaConnection::StreamKindOf(kind), type);
            if (c)
                c->WebsocketMessage(msg, base, mt, src);
            else
                InstanceLogPrintf(log, appLogFlag, "AppClientSession(%p)::AppWebsocketMessage No connection for %s found!",
                                  this, channel);
        }
    } else if (!strcmp(mt, "QueryDevices")) {
        if (!queryContext || !SameText(queryContext->src, src)) {
            if (queryContext) service->ReleaseQueryContext(queryContext);
            queryContext = service->NewQueryContext(this, src, app);
        }
        service->QueryStarted(queryContext);
        deviceIo->QueryDevices(queryContext);
    } else if (!strcmp(mt, "Init")) {
        free(pbx);
        pbx = str_dup(msg.get_string(base, "pbx"));
    } else if (!strcmp(mt, "SelectDevice")) {
        deviceIo->SelectDevice(app, device);
    } else if (!strcmp(mt, "ChangeDevice")) {
        deviceIo->ChangeDevice(app, device);
    } else if (!strcmp(mt, "StartDevice")) {
        StartDevice(msg, base);
    } else if (!strcmp(mt, "StopDevice")) {
        StopDevice(device);
    } else if (!strcmp(mt, "SubscribeApplications")) {
        deviceIo->SubscribeApplications();
    } else if (!strcmp(mt, "UnsubscribeApplications")) {
        deviceIo->UnsubscribeApplications();
    } else if (!strcmp(mt, "ShareApplication")) {
        deviceIo->ShareApplication(this, msg.get_unsigned(base, "id"));
    } else if (!strcmp(mt, "UnshareApplication")) {
        deviceIo->UnshareApplication(this, msg.get_unsigned(base, "id"));
    } else if (!strcmp(mt, "RemoteVideoPriority")) {
        deviceIo->RemoteVideoPriority(this, channel, msg.get_bool(base, "on"));
    } else {
        AudioRequest(msg, base, mt);
    }
    AppWebsocketMessageComplete();
}

void AppClientMediaSession::AllocChannel(json_io& msg, u16 base, const char* channel)
{
    if (!mediaProvider) {
        InstanceLogPrintf(log, appLogFlag, "AppClientMediaSession(%p)::AppWebsocketMessage no media provider", this);
        return;
    }
    MediaConnection* c = new MediaConnection(this, mux, log, providers, socketContext, mediaProvider, deviceIo,
                                             ToMediaType(type), channel, MediaConnection::StreamKindOf(msg.get_string(base, "type")),
                                             msg.get_string(base, "dn"), settings, pbx);
    connections.push_back(c);
    c->WebsocketMessage(msg, base, "AllocChannel", msg.get_string(base, "src"));
}

bool AppClientMediaSession::NoteStarted(std::vector<StartedDevice>& list, const char* device)
{
    for (StartedDevice& d : list) {
        if (d.device == device) {
            d.count++;
            return false;
        }
    }
    list.push_back({device, 0});
    return true;
}

bool AppClientMediaSession::TakeStarted(std::vector<StartedDevice>& list, const char* device)
{
    for (auto d = list.begin(); d != list.end(); ++d) {
        if (device && d->device == device) {
            list.erase(d);
            return true;
        }
    }
    return false;
}

void AppClientMediaSession::StartDevice(json_io& msg, u16 base)
{
    const char* device = msg.get_string(base, "device");
    int mode = DeviceMode(msg.get_string(base, "mode"));
    const char* started;
    if (type == AppClientMedia::VIDEO) {
        int width = (int)msg.get_unsigned(base, "width");
        int height = (int)msg.get_unsigned(base, "height");
        started = static_cast<IVideoIo*>(deviceIo)->StartVideoDevice(this, queryContext, device, width ? width : 352,
                                                                       height ? height : 288, mode);
    } else {
        started = deviceIo->StartDevice(this, queryContext, device, mode);
    }
    if (started && NoteStarted(devices, started))
        InstanceLogPrintf(log, appLogFlag, "AppClientMediaSession(%p)::AppWebsocketMessage Started device (%s)", this,
                          started);
}

void AppClientMediaSession::StopDevice(const char* device)
{
    if (TakeStarted(devices, device))
        deviceIo->StopDevice(this, device);
    else
        InstanceLogPrintf(log, appLogFlag, "AppClientMediaSession(%p)::AppWebsocketMessage StopDevice not found %s",
                          this, device ? device : "");
}

void AppClientMediaSession::StartHookDevice(const char* device)
{
    Audio()->StartHookDevice(device);
    if (device && NoteStarted(hookDevices, device))
        InstanceLogPrintf(log, appLogFlag, "AppClientMediaSession(%p)::AppWebsocketMessage Started hook device (%s)",
                          this, device);
}

void AppClientMediaSession::StopHookDevice(const char* device)
{
    if (TakeStarted(hookDevices, device))
        Audio()->StopHookDevice(device);
    else
        InstanceLogPrintf(log, appLogFlag,
                          "AppClientMediaSession(%p)::AppWebsocketMessage StopHookDevice not found %s", this,
                          device ? device : "");
}

bool AppClientMediaSession::AudioRequest(json_io& msg, u16 base, const char* mt)
{
    // Only an audio session reaches the audio service; the others ignore these requests.
    IAudioIo* audio = Audio();
    if (!audio) return false;
    const char* device = msg.get_string(base, "device");
    if (!strcmp(mt, "AcquireHookDevice")) {
        audio->AcquireHookDevice(device);
    } else if (!strcmp(mt, "StartMonitoring")) {
        audio->StartMonitoring(device, DeviceMode(msg.get_string(base, "mode")));
    } else if (!strcmp(mt, "StopMonitoring")) {
        audio->StopMonitoring(device);
    } else if (!strcmp(mt, "StartHookDevice")) {
        StartHookDevice(device);
    } else if (!strcmp(mt, "StopHookDevice")) {
        StopHookDevice(device);
    } else if (!strcmp(mt, "SendHookKey")) {
        u8 key = 0;
        HookKeyFromWebName(msg.get_string(base, "key"), &key);
        audio->SendHookKey(device, key, (u8)msg.get_unsigned(base, "callId"), msg.get_string(base, "number"),
                           msg.get_string(base, "name"));
    } else if (!strcmp(mt, "Mute")) {
        audio->Mute(msg.get_bool(base, "microphone"), msg.get_bool(base, "speaker"));
    } else if (!strcmp(mt, "StartDualTones")) {
        StartDualTones(msg, base);
    } else if (!strcmp(mt, "StopDualTones") || !strcmp(mt, "StopTone")) {
        audio->StopDualTones();
    } else if (!strcmp(mt, "StartTone")) {
        StartTone(msg, base);
    } else if (!strcmp(mt, "SendDTMF")) {
        SendDtmf(msg, base);
    } else if (!strcmp(mt, "LoopTest")) {
        audio->LoopTest(msg.get_bool(base, "on"));
    } else {
        return false;
    }
    return true;
}

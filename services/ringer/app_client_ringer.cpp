#include "services/ringer/app_client_ringer.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media_io/media_io_settings.h"
#include "sdk/common/app_platform/app_service_args.h"
#include "sdk/common/json/json.h"
#include "sdk/common/loop/iomux.h"
#include "services/ringer/app_client_ringer_session.h"

namespace {

const char* TypeName(int type)
{
    return type == 64 ? "RingerSpeaker" : type == 65 ? "RingerBaseStation" : nullptr;
}

const char* ContextSrc(void* context)
{
    return context ? static_cast<QueryContext*>(context)->src : nullptr;
}

// A message of the ringer session, encoded into room sized for the values it holds (a value
// may grow six-fold by escaping).
class RingerMessage {
public:
    RingerMessage(const char* mt, std::initializer_list<const char*> values)
    {
        size_t size = 256;
        for (const char* v : values) size += v ? 6 * strlen(v) + 32 : 0;
        room.resize(size);
        scratch.resize(64);
        scratchAt = scratch.data();
        msg = std::make_unique<json_io>(room.data());
        root = msg->add_object(json_io::NONE, nullptr);
        msg->add_string(root, "mt", mt);
    }
    void String(const char* name, const char* value)
    {
        if (value) msg->add_string(root, name, value);
    }
    void Unsigned(const char* name, unsigned value) { msg->add_unsigned(root, name, value, &scratchAt); }
    void True(const char* name) { msg->add_bool(root, name, true); }
    void SendOn(AppWebsocket* session) { session->AppWebsocketMessageSend(*msg, room.data()); }

private:
    std::vector<char> room, scratch;
    char* scratchAt;
    std::unique_ptr<json_io> msg;
    u16 root;
};

}  // namespace

AppClientRinger::AppClientRinger(IoMux* mux, IWebserverPluginProvider* provider, ISocketProvider* localSockets,
                                 AppStartArgs* start, MediaIoSettings* settings)
    : mux(mux), ringer(nullptr), ringerIo(nullptr), remoteRinger(nullptr), ringerIoInitialized(false),
      remoteClientConnected(false), settings(settings), stopping(false), ringerIoClosing(false), plugin(nullptr)
{
    logFlags = 0x8001;
    mux->AddShutdownHandler(this);
    logFlags = start->logFlags;
    password = start->appPassword ? start->appPassword : "";
    appName = start->appName ? start->appName : "";
    appDomain = start->appDomain ? start->appDomain : "";
    if (start->webserver && provider) {
        plugin = provider->Create(mux, localSockets, this, start->webserver, start->webserverPath, this);
        if (plugin) plugin->Listen(nullptr, nullptr);
    }
    if (!settings->remoteDevices) ringer = IRinger::Create(mux, this);
    ringerIo = IRingerIo::Create(mux, ringer, this, settings);
    InstanceLogPrintf(this, 1, "AppClientRinger(%p)::AppClientRinger started", this);
}

AppClientRinger::~AppClientRinger()
{
    InstanceLogPrintf(this, 1, "AppClientRinger(%p)::~AppClientRinger %p,%p", this, ringer, plugin);
    delete ringer;
    delete ringerIo;
    delete plugin;
}

IAppHostedService* AppClientRinger::CreateService(IoMux* mux, const AppSocketProviders& providers, AppStartArgs* start,
                                                  MediaIoSettings* settings)
{
    return new AppClientRinger(mux, nullptr, providers.uds, start, settings);
}

IRingerIo* AppClientRinger::RingerIoOf(IAppHostedService* service)
{
    return service ? static_cast<AppClientRinger*>(service)->ringerIo : nullptr;
}

void AppClientRinger::WebserverPluginClose(IWebserverPlugin* p, int reason, bool closed)
{
    InstanceLogPrintf(this, 1, "AppClientRinger(%p)::WebserverPluginClose %d", this, (int)closed);
    if (!closed) return;
    delete plugin;
    plugin = nullptr;
    Shutdown();
}

void AppClientRinger::WebserverPluginHttpListenResult(IWebserverPlugin* p, int method, const char* data)
{
    InstanceLogPrintf(this, 1, "AppClientRinger(%p)::WebserverPluginHttpListenResult (%s) (%s)", this,
                      method == 1 ? "GET" : method == 2 ? "POST" : "Unknown Request", data ? data : "empty!");
    p->Cancel(16);
}

void AppClientRinger::WebserverWebsocketListenResult(IWebserverPlugin* p, const char* path, const char* host,
                                                     const char* origin)
{
    InstanceLogPrintf(this, 1, "AppClientRinger(%p)::WebserverWebsocketListenResult %s %s (%s)", this,
                      path ? path : "", host ? host : "", origin ? origin : "");
    // A closing service has no RingerIo to lend a new session.
    if (!ringerIo || ringerIoClosing) {
        p->Cancel(18);
        return;
    }
    sessions.push_back(new AppClientRingerSession(this, p, ringerIo));
    ringerIo->Initialize(this, this, this);
    ringerIoInitialized = true;
}

void AppClientRinger::RefreshDevices(bool cleanRemote)
{
    if (!ringerIo) return;
    if (cleanRemote) ringerIo->CleanRemoteDevices();
    ringerIo->QueryDevices(nullptr);
}

void AppClientRinger::RemoteClientConnected()
{
    remoteClientConnected = true;
}

void AppClientRinger::RemoteClientDisconnected()
{
    remoteClientConnected = false;
    if (ringerIo) ringerIo->QueryDevices(nullptr);
}

IRingerIo* AppClientRinger::RingingTarget()
{
    if (!settings->remoteDevices) return ringerIo;
    return remoteClientConnected ? remoteRinger : nullptr;
}

void AppClientRinger::RemoveSession(AppClientRingerSession* session)
{
    if (session->list != &sessions) return;
    InstanceLogPrintf(this, 1, "AppClientRinger(%p)::RemoveSession %p", this, session);
    session->remove();
    if (stopping) Stop();
}

void AppClientRinger::Stop()
{
    if (!stopping) {
        InstanceLogPrintf(this, 1, "AppClientRinger(%p)::Stop() stopping", this);
        stopping = true;
        if (plugin) plugin->Close();
    }
    InstanceLogPrintf(this, 1, "AppClientRinger(%p)::Stop() sessions %d %d %p", this, sessions.first != nullptr,
                      ringerIoClosing, ringerIo);
    if (sessions.first || ringerIoClosing || !ringerIo) return;
    ringerIoClosing = true;
    if (!ringerIoInitialized) ringerIo->Initialize(this, this, this);
    ringerIo->Close(this);
}

void AppClientRinger::Shutdown()
{
    InstanceLogPrintf(this, 1, "AppClientRinger(%p)::Shutdown %d", this, stopping);
    Stop();
    if (!plugin && !ringerIo) mux->ShutdownComplete(this);
}

void AppClientRinger::ShutdownTimeout()
{
    InstanceLogPrintf(this, 1, "AppClientRinger(%p)::ShutdownTimeout %d %d %d  %d %d", this, plugin != nullptr, ringer != nullptr,
                      sessions.first != nullptr, ringerIoClosing, ringerIo != nullptr);
}

void AppClientRinger::CloseRingerIoComplete()
{
    InstanceLogPrintf(this, 1, "AppClientRinger(%p)::CloseRingerIoComplete %d", this, stopping);
    delete ringerIo;
    ringerIo = nullptr;
    Shutdown();
}

template <class Build> void AppClientRinger::Send(IDeviceIo* io, void* context, bool single, Build build)
{
    AppWebsocket* target = single && context ? static_cast<QueryContext*>(context)->session : nullptr;
    for (AppClientRingerSession *s = sessions.first, *next; s; s = next) {
        next = s->next;
        if (static_cast<IDeviceIo*>(s->ringerIo) != io || (target && target != s)) continue;
        build().SendOn(s);
    }
}

void AppClientRinger::MediaIoDeviceAdded(IDeviceIo* io, void* context, const char* deviceId, int deviceType,
                                         unsigned capabilities, const char* deviceName, bool selected)
{
    InstanceLogPrintf(this, 1,
                      "AppClientRinger(%p)::MediaIoDeviceAdded id=%s type=%d capabilities=%x name=%s src=%p session=%p "
                      "selected=%s",
                      this, deviceId, deviceType, capabilities, deviceName, context,
                      context ? (void*)static_cast<QueryContext*>(context)->session : nullptr, selected ? "true" : "false");
    Send(io, context, true, [&] {
        RingerMessage m("AddRingerDevice", {ContextSrc(context), deviceId, deviceName});
        m.String("src", ContextSrc(context));
        m.String("device", deviceId);
        m.String("type", TypeName(deviceType));
        m.Unsigned("capabilities", capabilities);
        m.String("name", deviceName);
        if (selected) m.True("selected");
        return m;
    });
}

void AppClientRinger::MediaIoDeviceRemoved(IDeviceIo* io, void* context, const char* deviceId)
{
    InstanceLogPrintf(this, 1, "AppClientRingerSession(%p)::MediaIoDeviceRemoved id=%s", this, deviceId);
    Send(io, context, true, [&] {
        RingerMessage m("RemoveRingerDevice", {ContextSrc(context), deviceId});
        m.String("src", ContextSrc(context));
        m.String("device", deviceId);
        return m;
    });
}

void AppClientRinger::MediaIoQueryDevicesResult(IDeviceIo* io, void* context)
{
    InstanceLogPrintf(this, 1, "AppClientRinger(%p)::MediaIoQueryDevicesResult src=%p", this, context);
    Send(io, context, false, [&] {
        RingerMessage m("QueryDevicesResult", {ContextSrc(context)});
        m.String("src", ContextSrc(context));
        return m;
    });
}

void AppClientRinger::RingerIoRingtoneAdded(IRingerIo* io, void* context, const char* ident, const char* title,
                                            bool selected)
{
    InstanceLogPrintf(this, 1, "AppClientRinger(%p)::RingerIoRingtoneAdded ident=%s title=%s src=%p session=%p selected=%s",
                      this, ident, title, context,
                      context ? (void*)static_cast<QueryContext*>(context)->session : nullptr, selected ? "true" : "false");
    Send(io, context, true, [&] {
        RingerMessage m("AddRingtone", {ContextSrc(context), ident, title});
        m.String("src", ContextSrc(context));
        m.String("ident", ident);
        m.String("title", title);
        if (selected) m.True("selected");
        return m;
    });
}

void AppClientRinger::RingerIoRingtoneRemoved(IRingerIo* io, void* context, const char* ident, const char* title)
{
    InstanceLogPrintf(this, 1, "AppClientRingerSession(%p)::MediaIoDeviceRemoved ident=%s title=%s", this, ident, title);
    Send(io, context, true, [&] {
        RingerMessage m("RemoveRingtone", {ident, title});
        m.String("ident", ident);
        m.String("title", title);
        return m;
    });
}

void AppClientRinger::RingerIoQueryRingtonesResult(IRingerIo* io, void* context)
{
    InstanceLogPrintf(this, 1, "AppClientRinger(%p)::RingerIoQueryRingtonesResult src=%p", this, context);
    Send(io, context, false, [&] {
        RingerMessage m("QueryRingtonesResult", {ContextSrc(context)});
        m.String("src", ContextSrc(context));
        return m;
    });
}

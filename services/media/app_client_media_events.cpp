// The device services' events, as messages to the sessions they address.
#include <cstring>

#include "audio/headset/hook_keys.h"
#include "sdk/common/app_platform/app_log.h"
#include "sdk/common/crypto/random.h"
#include "services/media/app_client_media.h"
#include "services/media/app_client_media_session.h"
#include "services/media/media_message.h"

namespace {

const char* DeviceTypeName(int type)
{
    switch (type) {
    case 0: return "Unknown";
    case 1: return "Handset";
    case 2: return "Headset";
    case 3: return "Handsfree";
    case 128: return "Webcam";
    case 129: return "VideoScreen";
    case 192: return "FrameBuffer";
    case 193: return "Canvas";
    }
    return nullptr;
}

}  // namespace

AppClientMediaSession* AppClientMedia::ContextSession(void* context, bool* none)
{
    *none = false;
    if (!context) return nullptr;
    auto q = queries.find(static_cast<QueryContext*>(context));
    AppClientMediaSession* session =
        q == queries.end() ? nullptr : static_cast<AppClientMediaSession*>(q->first->session);
    *none = session == nullptr;
    return session;
}

const char* AppClientMedia::ContextSrc(void* context)
{
    auto q = queries.find(static_cast<QueryContext*>(context));
    return q == queries.end() ? nullptr : q->first->src;
}

template <class Build> void AppClientMedia::Send(IDeviceIo* io, void* context, Build build)
{
    bool none;
    AppClientMediaSession* target = ContextSession(context, &none);
    if (none) return;
    for (AppClientMediaSession *s = sessions.first, *next; s; s = next) {
        next = s->next;
        if (s->DeviceIo() != io || (target && target != s)) continue;
        MediaMessage m = build();
        m.SendOn(s);
    }
}

template <class Build> void AppClientMedia::SendToTypes(int type1, int type2, Build build)
{
    for (AppClientMediaSession *s = sessions.first, *next; s; s = next) {
        next = s->next;
        if (s->Type() != type1 && s->Type() != type2) continue;
        MediaMessage m = build(s);
        m.SendOn(s);
    }
}

void AppClientMedia::MediaIoDeviceAdded(IDeviceIo* io, void* context, const char* deviceId, int deviceType,
                                        unsigned capabilities, const char* deviceName, bool selected)
{
    bool none;
    InstanceLogPrintf(this, appLogFlag,
                      "AppClientMediaSession(%p)::MediaIoDeviceAdded id=%s type=%d capabilities=%x name=%s src=%p "
                      "session=%p selected=%s",
                      this, deviceId ? deviceId : "", deviceType, capabilities, deviceName ? deviceName : "", context,
                      ContextSession(context, &none), selected ? "true" : "false");
    Send(io, context, [&] {
        MediaMessage m("AddMediaDevice");
        m.String(m.Root(), "src", ContextSrc(context));
        m.String(m.Root(), "device", deviceId);
        m.String(m.Root(), "type", DeviceTypeName(deviceType));
        m.Number(m.Root(), "capabilities", capabilities);
        m.String(m.Root(), "name", deviceName);
        if (selected) m.Bool(m.Root(), "selected", true);
        return m;
    });
}

void AppClientMedia::SendDevice(const char* mt, IDeviceIo* io, void* context, const char* deviceId)
{
    InstanceLogPrintf(this, appLogFlag, "AppClientMediaSession(%p)::%s id=%s src=%p", this, mt,
                      deviceId ? deviceId : "", context);
    Send(io, context, [&] {
        MediaMessage m(mt);
        m.String(m.Root(), "src", ContextSrc(context));
        m.String(m.Root(), "device", deviceId);
        return m;
    });
}

void AppClientMedia::MediaIoDeviceRemoved(IDeviceIo* io, void* context, const char* deviceId)
{
    SendDevice("RemoveMediaDevice", io, context, deviceId);
}

void AppClientMedia::MediaIoDeviceFailed(IDeviceIo* io, void* context, const char* deviceId)
{
    SendDevice("MediaDeviceFailed", io, context, deviceId);
}

void AppClientMedia::MediaIoQueryDevicesResult(IDeviceIo* io, void* context)
{
    InstanceLogPrintf(this, appLogFlag, "AppClientMediaSession(%p)::MediaIoQueryDevicesResult src=%p", this, context);
    Send(io, context, [&] {
        MediaMessage m("QueryDevicesResult");
        m.String(m.Root(), "src", ContextSrc(context));
        return m;
    });
    // The query is answered: a context its session let go of goes now.
    auto q = context ? queries.find(static_cast<QueryContext*>(context)) : queries.end();
    if (q == queries.end()) return;
    if (q->second.pending > 0) q->second.pending--;
    if (q->second.released && q->second.pending == 0) {
        delete q->first;
        queries.erase(q);
    }
}

void AppClientMedia::HookDeviceMsg(IAudioIo* io, const char* deviceId, const char* msg)
{
    InstanceLogPrintf(this, appLogFlag, "AppClientMediaSession(%p)::HookDeviceMsg id=%s msg=%s", this,
                      deviceId ? deviceId : "", msg ? msg : "");
    if (!msg) return;
    Send(io, nullptr, [&] {
        MediaMessage m(msg);
        m.String(m.Root(), "device", deviceId);
        return m;
    });
}

void AppClientMedia::HookKeyReceived(IAudioIo* io, const char* deviceId, u8 key)
{
    InstanceLogPrintf(this, appLogFlag, "AppClientMediaSession(%p)::HookKeyReceived id=%s key=%x", this,
                      deviceId ? deviceId : "", key);
    Send(io, nullptr, [&] {
        MediaMessage m("HookKeyReceived");
        m.String(m.Root(), "device", deviceId);
        m.String(m.Root(), "key", HookKeyWebName(key));
        return m;
    });
}

void AppClientMedia::RequestAppSharingControl(unsigned userId)
{
    InstanceLogPrintf(this, appLogFlag, "AppClientMediaSession(%p)::RequestAppSharingControl userId=%u", this, userId);
    SendToTypes(APPSHARING, APPSHARING, [&](AppClientMediaSession*) {
        MediaMessage m("RequestAppSharingControl");
        m.Number(m.Root(), "userId", userId);
        return m;
    });
}

void AppClientMedia::SendApplication(const char* mt, unsigned id, const char* name, const char* description,
                                     const char* hwId, const char* icon, const char* thumbnail, const bool* isDesktop)
{
    InstanceLogPrintf(this, appLogFlag, "AppClientMediaSession(%p)::%s id=%u", this, mt, id);
    SendToTypes(VIDEO, APPSHARING, [&](AppClientMediaSession* s) {
        MediaMessage m(mt);
        m.Number(m.Root(), "id", id);
        // Names and descriptions go out encrypted with the session key, each under a seed of its own.
        const char* texts[2] = {name ? name : "", description ? description : ""};
        const char* seedNames[2] = {"nameSeed", "descSeed"};
        const char* cryptNames[2] = {"nameEncrypted", "descEncrypted"};
        for (int i = 0; i < 2; i++) {
            char seed[17];
            random_string(seed, 16, false);
            seed[16] = 0;
            std::string crypted(2 * strlen(texts[i]) + 1, '\0');
            s->AppWebsocketEncrypt(seed, texts[i], crypted.data(), crypted.size());
            m.String(m.Root(), seedNames[i], seed);
            m.String(m.Root(), cryptNames[i], crypted.c_str());
        }
        m.String(m.Root(), "hwId", hwId);
        m.String(m.Root(), "icon", icon);
        m.String(m.Root(), "thumbnail", thumbnail);
        if (isDesktop) m.Bool(m.Root(), "desktop", *isDesktop);
        return m;
    });
}

void AppClientMedia::AddAppSharingApplication(unsigned id, const char* name, const char* description,
                                              const char* hwId, const char* icon, const char* thumbnail,
                                              bool isDesktop)
{
    SendApplication("AddAppSharingApplication", id, name, description, hwId, icon, thumbnail, &isDesktop);
}

void AppClientMedia::UpdateAppSharingApplication(unsigned id, const char* name, const char* description,
                                                 const char* hwId, const char* icon, const char* thumbnail)
{
    SendApplication("UpdateAppSharingApplication", id, name, description, hwId, icon, thumbnail, nullptr);
}

void AppClientMedia::RemoveAppSharingApplication(unsigned id)
{
    InstanceLogPrintf(this, appLogFlag, "AppClientMediaSession(%p)::RemoveAppSharingApplication id=%u", this, id);
    SendToTypes(VIDEO, APPSHARING, [&](AppClientMediaSession*) {
        MediaMessage m("RemoveAppSharingApplication");
        m.Number(m.Root(), "id", id);
        return m;
    });
}

void AppClientMedia::MediaIoAppSharingContainerSend(const void* data, size_t length, unsigned flags, void* context,
                                                    bool local, int type)
{
    AppClientMediaSession* session = FindSessionByContext(context, type, local);
    if (session && session->Container()) session->Container()->PutSample((const byte*)data, (int)length, 0);
}

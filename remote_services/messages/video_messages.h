#pragma once
// The video messages: the proxy's calls ("IVideoIo", its channels' "IVideoIoChannel") and the
// executor's sharing events ("UVideoIo"); the device queries and events are those of
// device_messages.h.
#include "remote_services/messages/device_messages.h"

namespace remote_mt {
inline constexpr char StartVideoDevice[] = "StartVideoDevice";
inline constexpr char SubscribeApplications[] = "SubscribeApplications";
inline constexpr char RemoteShareApplication[] = "RemoteShareApplication";
inline constexpr char RemoteUnshareApplication[] = "RemoteUnshareApplication";
inline constexpr char ShareApplication[] = "ShareApplication";
inline constexpr char UnshareApplication[] = "UnshareApplication";
inline constexpr char AddAppSharingApplication[] = "AddAppSharingApplication";
inline constexpr char RemoveAppSharingApplication[] = "RemoveAppSharingApplication";
}  // namespace remote_mt

struct RemoteStartVideoDevice {
    const char* deviceId = nullptr;
    int width = 0;
    int height = 0;
    int deviceMode = 0;
};

template <class V, RemoteMessageOf<RemoteStartVideoDevice> M> void Members(V& v, M& m)
{
    v.Text("deviceId", m.deviceId);
    v.Number("width", m.width);
    v.Number("height", m.height);
    v.Number("deviceMode", m.deviceMode);
}

// "ShareApplication", "UnshareApplication", "RemoveAppSharingApplication": one application by
// id. Only the proxy has nothing to do without it.
struct RemoteApplicationOf {
    int id = 0;
};

template <class V, RemoteMessageOf<RemoteApplicationOf> M> void Members(V& v, M& m)
{
    v.Number("id", m.id, RemoteNeed::Required);
}

// A channel's "Initialize".
struct RemoteInitializeVideoChannel {
    int id = 0;
    int callId = 0;
    const char* channelId = nullptr;
    int coder = 0;
    int connType = 0;
};

template <class V, RemoteMessageOf<RemoteInitializeVideoChannel> M> void Members(V& v, M& m)
{
    v.Number("id", m.id);
    v.Number("callId", m.callId);
    v.Text("channelId", m.channelId);
    v.Number("coder", m.coder);
    v.Number("connType", m.connType);
}

struct RemoteSharedApplication {
    int id = 0;
    const char* name = nullptr;
    const char* desc = nullptr;
    const char* icon = nullptr;
    const char* thumbnail = nullptr;
    bool isDesktop = false;
};

template <class V, RemoteMessageOf<RemoteSharedApplication> M> void Members(V& v, M& m)
{
    v.Number("id", m.id, RemoteNeed::Required);
    v.Text("name", m.name);
    v.Text("desc", m.desc);
    v.Text("icon", m.icon);
    v.Text("thumbnail", m.thumbnail);
    v.Flag("isDesktop", m.isDesktop);
}

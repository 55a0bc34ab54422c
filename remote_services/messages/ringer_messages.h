#pragma once
// The ringer's messages: the proxy's calls ("IRingerIo") and the executor's tone events
// ("URingerIo"); the device queries and events are those of device_messages.h.
#include "remote_services/messages/device_messages.h"

namespace remote_mt {
inline constexpr char QueryRingtones[] = "QueryRingtones";
inline constexpr char QueryNotificationTones[] = "QueryNotificationTones";
inline constexpr char RingtoneStart[] = "RingtoneStart";
inline constexpr char RingtoneStop[] = "RingtoneStop";
inline constexpr char NotificationTonePlay[] = "NotificationTonePlay";
inline constexpr char RingerIoRingtoneAdded[] = "RingerIoRingtoneAdded";
inline constexpr char RingerIoRingtoneRemoved[] = "RingerIoRingtoneRemoved";
inline constexpr char RingerIoQueryRingtonesResult[] = "RingerIoQueryRingtonesResult";
inline constexpr char RingerIoNotificationToneAdded[] = "RingerIoNotificationToneAdded";
inline constexpr char RingerIoNotificationToneRemoved[] = "RingerIoNotificationToneRemoved";
inline constexpr char RingerIoQueryNotificationTonesResult[] = "RingerIoQueryNotificationTonesResult";
}  // namespace remote_mt

// "RingtoneStart" and "NotificationTonePlay".
struct RemoteTonePlay {
    const char* deviceId = nullptr;
    int deviceMode = 0;
    const char* ident = nullptr;
};

template <class V, RemoteMessageOf<RemoteTonePlay> M> void Members(V& v, M& m)
{
    v.Text("deviceId", m.deviceId);
    v.Number("deviceMode", m.deviceMode);
    v.Text("ident", m.ident);
}

// "RingerIoRingtoneAdded" and "RingerIoNotificationToneAdded".
struct RemoteToneAdded {
    const char* ident = nullptr;
    const char* title = nullptr;
    bool selected = false;
};

template <class V, RemoteMessageOf<RemoteToneAdded> M> void Members(V& v, M& m)
{
    v.Text("ident", m.ident);
    v.Text("title", m.title);
    v.Flag("selected", m.selected);
}

// "RingerIoRingtoneRemoved" and "RingerIoNotificationToneRemoved".
struct RemoteToneRemoved {
    const char* ident = nullptr;
    const char* title = nullptr;
};

template <class V, RemoteMessageOf<RemoteToneRemoved> M> void Members(V& v, M& m)
{
    v.Text("ident", m.ident);
    v.Text("title", m.title);
}

#pragma once
// The messages the audio, video and ringer interfaces share: the peer's device queries and the
// device-list events ("MediaIoDevice..."), the same under each interface's name, and the
// calls the audio and video channels and the media have in common.
#include "remote_services/messages/session_messages.h"

namespace remote_mt {
inline constexpr char QueryDevices[] = "QueryDevices";
inline constexpr char StopDevice[] = "StopDevice";
inline constexpr char MediaIoDeviceAdded[] = "MediaIoDeviceAdded";
inline constexpr char MediaIoDeviceRemoved[] = "MediaIoDeviceRemoved";
inline constexpr char MediaIoDeviceFailed[] = "MediaIoDeviceFailed";
inline constexpr char MediaIoQueryDevicesResult[] = "MediaIoQueryDevicesResult";
inline constexpr char CreateChannel[] = "CreateChannel";
inline constexpr char Open[] = "Open";
inline constexpr char Close[] = "Close";
inline constexpr char Initialize[] = "Initialize";
}  // namespace remote_mt

// "MediaIoDeviceAdded": the context and the selection flag stay local.
struct RemoteDeviceAdded {
    const char* deviceId = nullptr;
    int deviceType = 0;
    unsigned capabilities = 0;
    const char* deviceName = nullptr;
};

template <class V, RemoteMessageOf<RemoteDeviceAdded> M> void Members(V& v, M& m)
{
    v.Text("deviceId", m.deviceId);
    v.Number("deviceType", m.deviceType);
    v.Number("deviceCapabilities", m.capabilities);
    v.Text("deviceName", m.deviceName);
}

// A message about one device ("MediaIoDeviceRemoved", "StopDevice", the hook-device calls ...).
// Only some receivers have nothing to do without the device; the others go on with none.
struct RemoteDeviceOf {
    const char* deviceId = nullptr;
};

template <class V, RemoteMessageOf<RemoteDeviceOf> M> void Members(V& v, M& m)
{
    v.Text("deviceId", m.deviceId, RemoteNeed::Required);
}

// What names a channel of a call: the (id, callId) of the call's media.
struct RemoteChannelOf {
    int id = 0;
    int callId = 0;
};

template <class V, RemoteMessageOf<RemoteChannelOf> M> void Members(V& v, M& m)
{
    v.Number("id", m.id);
    v.Number("callId", m.callId);
}

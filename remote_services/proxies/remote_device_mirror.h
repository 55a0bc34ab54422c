#pragma once
// The device list of a peer as the audio and ringer proxies mirror it into a local service: the
// counterpart of RemoteDeviceEvents. Each announced device is recorded once and passed on; a
// removal deletes the record and is passed on whether there was one or not; when the peer goes,
// the local service loses every device it announced.
#include "remote_services/proxies/remote_media_mirror.h"
#include "sdk/common/base/types.h"

class IDeviceIo;
class IInstanceLog;
class json_io;

class RemoteDeviceMirror {
public:
    RemoteDeviceMirror(IDeviceIo* local, IInstanceLog* log) : local(local), log(log) {}
    ~RemoteDeviceMirror();
    RemoteDeviceMirror(const RemoteDeviceMirror&) = delete;
    RemoteDeviceMirror& operator=(const RemoteDeviceMirror&) = delete;

    // The four device-list messages ("MediaIoDeviceAdded", "MediaIoDeviceRemoved",
    // "MediaIoDeviceFailed", "MediaIoQueryDevicesResult"); false for any other mt.
    bool Message(const char* mt, json_io* msg, u16 base);
    // The peer went: every mirrored device is removed from the local service.
    void PeerGone();
    // The type the peer gave deviceId, 0 when it announced no such device.
    int DeviceType(const char* deviceId) const;
    const vstd::list<RemoteMediaDevice>& Devices() const { return devices; }

private:
    void Added(const json_io* msg, u16 base);
    void Removed(const json_io* msg, u16 base);
    void QueryDevicesResult(const json_io* msg, u16 base);
    void Failed(const json_io*, u16) {}

    IDeviceIo* const local;
    IInstanceLog* const log;
    vstd::list<RemoteMediaDevice> devices;
};

#include "remote_services/proxies/remote_device_mirror.h"

#include "media_io/device_io.h"
#include "remote_services/messages/device_messages.h"
#include "remote_services/remote_services_if.h"
#include "sdk/common/log/instance_log.h"

RemoteDeviceMirror::~RemoteDeviceMirror()
{
    while (devices.first) delete devices.first;
}

bool RemoteDeviceMirror::Message(const char* mt, json_io* msg, u16 base)
{
    static const RemoteHandler<RemoteDeviceMirror> handlers[] = {
        {remote_mt::MediaIoDeviceAdded, &RemoteDeviceMirror::Added},
        {remote_mt::MediaIoDeviceRemoved, &RemoteDeviceMirror::Removed},
        {remote_mt::MediaIoQueryDevicesResult, &RemoteDeviceMirror::QueryDevicesResult},
        {remote_mt::MediaIoDeviceFailed, &RemoteDeviceMirror::Failed},
    };
    return RemoteDispatch(handlers, this, mt, msg, base);
}

void RemoteDeviceMirror::Added(const json_io* msg, u16 base)
{
    RemoteDeviceAdded d;
    RemoteRead(msg, base, &d);
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteDeviceMirror(%p)::MediaIoDeviceAdded deviceId=%s type=%d",
                      (void*)this, d.deviceId ? d.deviceId : "-", d.deviceType);
    // A device without an id cannot be found again: the local service is told (and ignores
    // it), but nothing is recorded.
    if (d.deviceId && !RemoteFindDevice(devices, d.deviceId))
        devices.push_back(new RemoteMediaDevice(d.deviceId, d.deviceType, d.capabilities, d.deviceName));
    local->RemoteMediaIoDeviceAdded(d.deviceId, d.deviceType, d.capabilities, d.deviceName);
}

void RemoteDeviceMirror::Removed(const json_io* msg, u16 base)
{
    RemoteDeviceOf d;
    RemoteRead(msg, base, &d);
    delete RemoteFindDevice(devices, d.deviceId);
    local->RemoteMediaIoDeviceRemoved(d.deviceId);
}

void RemoteDeviceMirror::QueryDevicesResult(const json_io*, u16)
{
    local->RemoteMediaIoQueryDevicesResult();
}

void RemoteDeviceMirror::PeerGone()
{
    while (RemoteMediaDevice* d = devices.first) {
        std::string deviceId = d->deviceId;
        delete d;
        local->RemoteMediaIoDeviceRemoved(deviceId.c_str());
    }
}

int RemoteDeviceMirror::DeviceType(const char* deviceId) const
{
    RemoteMediaDevice* d = RemoteFindDevice(devices, deviceId);
    return d ? d->deviceType : 0;
}

#include "remote_services/remote_device_mirror.h"

#include <cstring>

#include "media_io/device_io.h"
#include "remote_services/remote_services_if.h"
#include "sdk/common/json/json.h"
#include "sdk/common/log/instance_log.h"

RemoteDeviceMirror::~RemoteDeviceMirror()
{
    while (devices.first) delete devices.first;
}

bool RemoteDeviceMirror::Message(const char* mt, json_io* msg, u16 base)
{
    const char* deviceId = msg->get_string(base, "deviceId");
    if (!strcmp(mt, "MediaIoDeviceAdded")) {
        int type = msg->get_int(base, "deviceType");
        unsigned capabilities = msg->get_unsigned(base, "deviceCapabilities");
        const char* name = msg->get_string(base, "deviceName");
        InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteDeviceMirror(%p)::MediaIoDeviceAdded deviceId=%s type=%d",
                          (void*)this, deviceId ? deviceId : "-", type);
        // A device without an id cannot be found again: the local service is told (and ignores
        // it), but nothing is recorded.
        if (deviceId && !RemoteFindDevice(devices, deviceId))
            devices.push_back(new RemoteMediaDevice(deviceId, type, capabilities, name));
        local->RemoteMediaIoDeviceAdded(deviceId, type, capabilities, name);
    }
    else if (!strcmp(mt, "MediaIoDeviceRemoved")) {
        delete RemoteFindDevice(devices, deviceId);
        local->RemoteMediaIoDeviceRemoved(deviceId);
    }
    else if (!strcmp(mt, "MediaIoQueryDevicesResult")) {
        local->RemoteMediaIoQueryDevicesResult();
    }
    else if (strcmp(mt, "MediaIoDeviceFailed")) {
        return false;
    }
    return true;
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

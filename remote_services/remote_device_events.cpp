#include "remote_services/remote_device_events.h"

#include "remote_services/remote_message.h"
#include "remote_services/remote_services_if.h"

void RemoteDeviceEvents::MediaIoDeviceAdded(IDeviceIo*, void*, const char* deviceId, int deviceType,
                                            unsigned capabilities, const char* deviceName, bool)
{
    RemoteMessage m(inf, "MediaIoDeviceAdded");
    m.String(m.Root(), "deviceId", deviceId);
    m.Int(m.Root(), "deviceType", deviceType);
    m.Unsigned(m.Root(), "deviceCapabilities", capabilities);
    m.String(m.Root(), "deviceName", deviceName);
    m.Send(connection, log, remoteServicesLogFlag, "MediaIoDeviceAdded:");
}

void RemoteDeviceEvents::MediaIoDeviceRemoved(IDeviceIo*, void*, const char* deviceId)
{
    Send("MediaIoDeviceRemoved", deviceId);
}

void RemoteDeviceEvents::MediaIoDeviceFailed(IDeviceIo*, void*, const char* deviceId)
{
    Send("MediaIoDeviceFailed", deviceId);
}

void RemoteDeviceEvents::MediaIoQueryDevicesResult(IDeviceIo*, void*)
{
    Send("MediaIoQueryDevicesResult", nullptr);
}

void RemoteDeviceEvents::Send(const char* mt, const char* deviceId)
{
    RemoteMessage m(inf, mt);
    m.String(m.Root(), "deviceId", deviceId);
    m.Send(connection, log, remoteServicesLogFlag, mt);
}

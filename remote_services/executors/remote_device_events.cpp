#include "remote_services/executors/remote_device_events.h"

#include "remote_services/messages/device_messages.h"
#include "remote_services/remote_services_if.h"

void RemoteDeviceEvents::MediaIoDeviceAdded(IDeviceIo*, void*, const char* deviceId, int deviceType,
                                            unsigned capabilities, const char* deviceName, bool)
{
    RemoteMessage m(inf, remote_mt::MediaIoDeviceAdded);
    RemoteWrite(&m, m.Root(), RemoteDeviceAdded{deviceId, deviceType, capabilities, deviceName});
    m.Send(connection, log, remoteServicesLogFlag, "MediaIoDeviceAdded:");
}

void RemoteDeviceEvents::MediaIoDeviceRemoved(IDeviceIo*, void*, const char* deviceId)
{
    Send(remote_mt::MediaIoDeviceRemoved, deviceId);
}

void RemoteDeviceEvents::MediaIoDeviceFailed(IDeviceIo*, void*, const char* deviceId)
{
    Send(remote_mt::MediaIoDeviceFailed, deviceId);
}

void RemoteDeviceEvents::MediaIoQueryDevicesResult(IDeviceIo*, void*)
{
    Send(remote_mt::MediaIoQueryDevicesResult, nullptr);
}

void RemoteDeviceEvents::Send(const char* mt, const char* deviceId)
{
    RemoteMessage m(inf, mt);
    RemoteWrite(&m, m.Root(), RemoteDeviceOf{deviceId});
    m.Send(connection, log, remoteServicesLogFlag, mt);
}

#include "remote_services/remote_device_events.h"

#include "remote_services/remote_message.h"
#include "remote_services/remote_services_if.h"

void RemoteSendDeviceAdded(const char* inf, URemoteServicesConnection* connection, IInstanceLog* log,
                           const char* deviceId, int deviceType, unsigned capabilities, const char* deviceName)
{
    RemoteMessage m(inf, "MediaIoDeviceAdded");
    m.String(m.Root(), "deviceId", deviceId);
    m.Int(m.Root(), "deviceType", deviceType);
    m.Unsigned(m.Root(), "deviceCapabilities", capabilities);
    m.String(m.Root(), "deviceName", deviceName);
    m.Send(connection, log, remoteServicesLogFlag, "MediaIoDeviceAdded:");
}

void RemoteSendDeviceEvent(const char* inf, const char* mt, URemoteServicesConnection* connection, IInstanceLog* log,
                           const char* deviceId)
{
    RemoteMessage m(inf, mt);
    m.String(m.Root(), "deviceId", deviceId);
    m.Send(connection, log, remoteServicesLogFlag, mt);
}

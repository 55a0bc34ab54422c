#pragma once
// The device-list events of a local service as the audio and ringer executors report them under
// their own interface ("UAudioIo", "URingerIo") while the relay is connected: the context and
// the selection flag stay local.
#include "media_io/device_io.h"
#include "remote_services/messages/remote_envelope.h"
#include "sdk/common/base/types.h"

class IInstanceLog;
class URemoteServicesConnection;

class RemoteDeviceEvents : public UDeviceIo {
public:
    RemoteDeviceEvents(RemoteInterface inf, IInstanceLog* log) : log(log), connection(nullptr), inf(inf) {}

    void MediaIoDeviceAdded(IDeviceIo* io, void* context, const char* deviceId, int deviceType, unsigned capabilities,
                            const char* deviceName, bool selected) override;
    void MediaIoDeviceRemoved(IDeviceIo* io, void* context, const char* deviceId) override;
    void MediaIoDeviceFailed(IDeviceIo* io, void* context, const char* deviceId) override;
    void MediaIoQueryDevicesResult(IDeviceIo* io, void* context) override;

protected:
    ~RemoteDeviceEvents() = default;

    IInstanceLog* const log;
    // Null while the relay is absent: nothing is sent then.
    URemoteServicesConnection* connection;

private:
    // deviceId null: a message without it.
    void Send(const char* mt, const char* deviceId);

    const RemoteInterface inf;
};

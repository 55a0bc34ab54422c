#pragma once
// The device-list events that the audio and ringer executors report under their own interface
// ("UAudioIo", "URingerIo"): the context and the selection flag stay local.
#include "sdk/common/base/types.h"

class IInstanceLog;
class URemoteServicesConnection;

void RemoteSendDeviceAdded(const char* inf, URemoteServicesConnection* connection, IInstanceLog* log,
                           const char* deviceId, int deviceType, unsigned capabilities, const char* deviceName);
// "MediaIoDeviceRemoved", "MediaIoDeviceFailed" with "deviceId"; "MediaIoQueryDevicesResult"
// with none (deviceId null).
void RemoteSendDeviceEvent(const char* inf, const char* mt, URemoteServicesConnection* connection, IInstanceLog* log,
                           const char* deviceId);

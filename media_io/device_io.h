#pragma once
// The device-list interface that the audio, ringer, video and sharing services begin with, the
// callbacks of their device-event users, and the records they share: the asking session's
// query context and the registered users.
//
// Slot order and argument lists are fixed: the remote-services proxies implement the same
// interfaces on the far side of a socket. Every operation has an empty default; a service
// overrides the ones its kind supports. The services run on the core thread's event loop.
#include "sdk/common/base/types.h"
#include "sdk/common/loop/vstd_list.h"

class AppWebsocket;
class UAppSharingIo;
class UDeviceIo;

// Device types of the audio kind; 0 is unknown.
#define DEVICE_TYPE_HANDSET 1
#define DEVICE_TYPE_HEADSET 2
#define DEVICE_TYPE_HANDSFREE 3

// The query record of the session that asks for a device list. The session that makes it owns
// it; the services hand it back unchanged with every answer to that query and read only `app`.
struct QueryContext {
    QueryContext(AppWebsocket* session, const char* src, const char* app);
    ~QueryContext();
    QueryContext(const QueryContext&) = delete;
    QueryContext& operator=(const QueryContext&) = delete;

    AppWebsocket* session;
    char* src;  // owned copy, or null
    char* app;  // owned copy, or null
};

// The application a query context names; null for no context (an unsolicited report).
inline const char* QueryContextApp(void* context)
{
    return context ? static_cast<QueryContext*>(context)->app : nullptr;
}

// A registered device-event user of a service; the service's list owns it.
class UDeviceIoHelper : public vstd::listElement<UDeviceIoHelper> {
public:
    explicit UDeviceIoHelper(UDeviceIo* user) : user(user) {}
    UDeviceIo* const user;  // not owned
};

// Registers user once: the element that already holds it, or a new one appended at the end.
UDeviceIoHelper* AddDeviceIoUser(vstd::list<UDeviceIoHelper>& users, UDeviceIo* user);
// Unlinks and deletes the element that holds user; an unknown user changes nothing.
void RemoveDeviceIoUser(vstd::list<UDeviceIoHelper>& users, UDeviceIo* user);
// Deletes every element (a service's destructor).
void ClearDeviceIoUsers(vstd::list<UDeviceIoHelper>& users);

class IDeviceIo {
public:
    // Reports every device by UDeviceIo::MediaIoDeviceAdded to the registered users, then
    // MediaIoQueryDevicesResult, both with context (null or a QueryContext).
    virtual void QueryDevices(void* context) {}
    virtual void CleanRemoteDevices() {}
    // Starts deviceId, or the application's selected device when it is null; the id started.
    virtual const char* StartDevice(void* user, void* context, const char* deviceId, int deviceMode)
    {
        return nullptr;
    }
    virtual void StopDevice(void* user, const char* deviceId) {}
    virtual void SelectDevice(const char* app, const char* deviceId) {}
    virtual void ChangeDevice(const char* app, const char* deviceId) {}
    // The application's selected device while present, else the service's fallback, else null.
    virtual const char* GetDeviceIo(const char* app) { return nullptr; }
    virtual int GetDeviceIoType(const char* deviceId) { return 0; }
    virtual void SelectRingtone(const char* app, const char* ringtone) {}
    virtual const char* GetRingtone(const char* app) { return nullptr; }
    virtual void SubscribeApplications() {}
    virtual void UnsubscribeApplications() {}
    virtual void ShareApplication(void* user, unsigned id) {}
    virtual void UnshareApplication(void* user, unsigned id) {}
    virtual void RemoteShareApplication() {}
    virtual void RemoteUnshareApplication() {}
    virtual void RemoteVideoPriority(void* user, const char* channel, bool on) {}
    virtual void UnshareAllApplications(void* user) {}
    virtual void RemoteMediaIoDeviceAdded(const char* deviceId, int deviceType, unsigned capabilities,
                                          const char* deviceName) {}
    virtual void RemoteMediaIoDeviceRemoved(const char* deviceId) {}
    virtual void RemoteMediaIoDeviceFailed(const char* deviceId) {}
    virtual void RemoteMediaIoQueryDevicesResult() {}
    virtual UDeviceIoHelper* AddDeviceIoUser(UDeviceIo* user) { return nullptr; }
    virtual void RemoveDeviceIoUser(UDeviceIo* user) {}
    virtual void AddAppSharingIoUser(UAppSharingIo* user) {}
    virtual void RemoveAppSharingIoUser(UAppSharingIo* user) {}
    virtual void RemoteAddAppSharingApplication(unsigned id, const char* name, const char* description,
                                                const char* icon, const char* thumbnail, bool isDesktop) {}
    virtual void RemoteRemoveAppSharingApplication(unsigned id) {}

protected:
    // Each derived service interface declares its virtual destructor right after these slots.
    ~IDeviceIo() = default;
};

class UDeviceIo {
public:
    // One device of a list; selected for the device GetDeviceIo of the current application gives.
    virtual void MediaIoDeviceAdded(IDeviceIo* io, void* context, const char* deviceId, int deviceType,
                                    unsigned capabilities, const char* deviceName, bool selected) {}
    virtual void MediaIoDeviceRemoved(IDeviceIo* io, void* context, const char* deviceId) {}
    virtual void MediaIoDeviceFailed(IDeviceIo* io, void* context, const char* deviceId) {}
    // The end of the list answering context.
    virtual void MediaIoQueryDevicesResult(IDeviceIo* io, void* context) {}

protected:
    ~UDeviceIo() = default;
};

#pragma once
// The ringer's device service: the devices a ringtone can play on and the ringtone and
// notification-tone lists, each application's selected device and ringtone, the reports of these
// lists with the selection marked, and the playback requests passed to the platform ringer.
// Without a platform ringer (devices remote) it works on the lists mirrored from the
// remote-services link. Core thread only.
#include "audio/ringer/ringer.h"
#include "media_io/selected_device_io.h"
#include "media_io/device_io.h"
#include "sdk/common/loop/posted_calls.h"
#include "sdk/common/loop/vstd_list.h"

class IInstanceLog;
class IoMux;
class IRingerIo;
struct MediaIoSettings;

class URingerIo {
public:
    virtual void CloseRingerIoComplete() = 0;

protected:
    ~URingerIo() = default;
};

class URingtone {
public:
    virtual void RingerIoRingtoneAdded(IRingerIo* io, void* context, const char* ident, const char* title,
                                       bool selected) {}
    virtual void RingerIoRingtoneRemoved(IRingerIo* io, void* context, const char* ident, const char* title) {}
    virtual void RingerIoQueryRingtonesResult(IRingerIo* io, void* context) {}
    virtual void RingerIoNotificationToneAdded(IRingerIo* io, void* context, const char* ident, const char* title,
                                               bool selected) {}
    virtual void RingerIoNotificationToneRemoved(IRingerIo* io, void* context, const char* ident, const char* title) {}
    virtual void RingerIoQueryNotificationTonesResult(IRingerIo* io, void* context) {}

protected:
    ~URingtone() = default;
};

class URingtoneHelper : public vstd::listElement<URingtoneHelper> {
public:
    explicit URingtoneHelper(URingtone* user) : user(user), queryContext(nullptr) {}
    URingtone* const user;  // not owned
    // The context this user passes to its own queries: the notification-tone answers carrying it
    // reach this user too (the unsolicited ones do not).
    void* queryContext;
};

class IRingerIo : public IDeviceIo {
public:
    static IRingerIo* Create(IoMux* mux, IRinger* ringer, IInstanceLog* log, MediaIoSettings* settings);
    virtual ~IRingerIo() {}
    virtual void Initialize(URingerIo* user, UDeviceIo* deviceUser, URingtone* ringtoneUser) = 0;
    virtual void QueryRingtones(void* context) = 0;
    virtual void RingtoneStart(const char* deviceId, int deviceMode, const char* ident) = 0;
    virtual void RingtoneStop(const char* deviceId) = 0;
    virtual void QueryNotificationTones(void* context) = 0;
    virtual void NotificationTonePlay(const char* deviceId, int deviceMode, const char* ident) = 0;
    virtual void SetSelectionObserver(void* observer) = 0;
    // Answered by URingerIo::CloseRingerIoComplete once the platform ringer has closed and every
    // device-event and ringtone-event user has unregistered.
    virtual void Close(URingerIo* user) = 0;
    virtual void RemoteRingerIoRingtoneAdded(const char* ident, const char* title, bool selected) = 0;
    virtual void RemoteRingerIoRingtoneRemoved(const char* ident, const char* title) = 0;
    virtual void RemoteRingerIoQueryRingtonesResult() = 0;
    virtual void RemoteRingerIoNotificationToneAdded(const char* ident, const char* title, bool selected) {}
    virtual void RemoteRingerIoNotificationToneRemoved(const char* ident, const char* title) {}
    virtual void RemoteRingerIoQueryNotificationTonesResult() {}
    virtual URingtoneHelper* AddRingtoneUser(URingtone* user) = 0;
    virtual void RemoveRingtoneUser(URingtone* user) = 0;
};

#pragma once
// The platform ringer: the output devices a ringtone can play on, the ringtone and
// notification-tone lists, and their playback. Queries are answered through URinger from a later
// loop pass; device indexes stay valid from one RingerDeviceList until the next device query runs.
class IoMux;
class IInstanceLog;
class URinger;

class IRinger {
public:
    static IRinger* Create(IoMux* mux, IInstanceLog* log);
    virtual ~IRinger() {}
    virtual void SetUser(URinger* user) = 0;
    virtual void QueryDevices(void* context) = 0;
    virtual unsigned GetDeviceCount() = 0;
    // Null for an index beyond the count.
    virtual const char* GetDeviceId(unsigned index) = 0;
    virtual unsigned GetDeviceType(unsigned index) = 0;
    virtual unsigned GetDeviceCapabilities(unsigned index) = 0;
    virtual const char* GetDeviceName(unsigned index) = 0;
    virtual void QueryRingtones(void* context) = 0;
    virtual unsigned GetRingtoneCount() = 0;
    // Valid until the next call of the same accessor; null when there is no such ringtone.
    virtual const char* GetRingtoneTitle(unsigned index) = 0;
    virtual const char* GetRingtoneIdent(unsigned index) = 0;
    virtual void RingtoneStart(const char* deviceId, int deviceMode, const char* ident) = 0;
    virtual void RingtoneStop() = 0;
    virtual void QueryNotificationTones(void* context) = 0;
    virtual unsigned GetNotificationToneCount() = 0;
    virtual const char* GetNotificationToneTitle(unsigned index) = 0;
    virtual const char* GetNotificationToneIdent(unsigned index) = 0;
    virtual void NotificationTonePlay(const char* deviceId, int deviceMode, const char* ident) = 0;
    // Answered by URinger::CloseRingerComplete, after the queries posted before it.
    virtual void Close() = 0;
};

class URinger {
public:
    virtual void RingerDeviceList(void* context) = 0;
    virtual void RingtoneList(void* context) = 0;
    virtual void NotificationToneList(void* context) = 0;
    virtual void CloseRingerComplete() = 0;

protected:
    ~URinger() = default;
};

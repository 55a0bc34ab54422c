#pragma once
// RingerIo, the IRingerIo of the ringer service.
#include <string>
#include <vector>

#include "audio/ringer/ringer_io.h"

class RingerIo : public IRingerIo, public URinger, private UPostedCalls {
public:
    RingerIo(IoMux* mux, IRinger* ringer, IInstanceLog* log, MediaIoSettings* settings);
    ~RingerIo() override;

    // IDeviceIo
    void QueryDevices(void* context) override;
    void CleanRemoteDevices() override;
    void SelectDevice(const char* app, const char* deviceId) override;
    const char* GetDeviceIo(const char* app) override;
    void SelectRingtone(const char* app, const char* ringtone) override;
    const char* GetRingtone(const char* app) override;
    void RemoteMediaIoDeviceAdded(const char* deviceId, int deviceType, unsigned capabilities,
                                  const char* deviceName) override;
    void RemoteMediaIoDeviceRemoved(const char* deviceId) override;
    void RemoteMediaIoQueryDevicesResult() override { RingerDeviceList(nullptr); }
    UDeviceIoHelper* AddDeviceIoUser(UDeviceIo* user) override;
    void RemoveDeviceIoUser(UDeviceIo* user) override;

    // IRingerIo
    void Initialize(URingerIo* user, UDeviceIo* deviceUser, URingtone* ringtoneUser) override;
    void QueryRingtones(void* context) override;
    void RingtoneStart(const char* deviceId, int deviceMode, const char* ident) override;
    void RingtoneStop(const char* deviceId) override;
    void QueryNotificationTones(void* context) override;
    void NotificationTonePlay(const char* deviceId, int deviceMode, const char* ident) override;
    void SetSelectionObserver(void* observer) override { this->observer = observer; }
    void Close(URingerIo* user) override;
    void RemoteRingerIoRingtoneAdded(const char* ident, const char* title, bool selected) override;
    void RemoteRingerIoRingtoneRemoved(const char* ident, const char* title) override;
    void RemoteRingerIoQueryRingtonesResult() override { RingtoneList(nullptr); }
    URingtoneHelper* AddRingtoneUser(URingtone* user) override;
    void RemoveRingtoneUser(URingtone* user) override;

    // URinger
    void RingerDeviceList(void* context) override;
    void RingtoneList(void* context) override;
    void NotificationToneList(void* context) override;
    void CloseRingerComplete() override;

    struct DeviceItem {
        std::string id, name;
        int type;
        unsigned capabilities;
        bool stale, selected, remote;
    };
    struct ToneItem {
        std::string title, ident;
        bool stale, selected, remote;
    };

private:
    void PostedCall(unsigned call) override {}
    bool CloseReady() override { return !deviceUsers.first && !ringtoneUsers.first; }
    void FinalClose() override;
    void ReadSelectedDevices();
    void ReadSelectedRingtones();
    void WriteSelectedDevices();
    void WriteSelectedRingtones();
    DeviceItem* FindDevice(const char* id);
    ToneItem* FindRingtone(const char* ident);
    // Removes the app's records that a new selection of value replaces; false when the
    // ignore flag was set (it is cleared, nothing else changes).
    bool DropReplacedSelections(vstd::list<SelectedDeviceIo>& list, const char* app, const char* value, bool& ignore);
    void ReportDevice(void* context, const DeviceItem& d, bool toHelpers);
    void ReportRemoved(const DeviceItem& d);
    void ReportDevicesResult(void* context);
    void ReportRingtone(void* context, const ToneItem& t, bool toHelpers);
    void ReportRingtoneRemoved(const ToneItem& t, bool toHelpers);
    void ReportRingtonesResult(void* context);

    IoMux* mux;
    IRinger* ringer;
    URingerIo* user;
    UDeviceIo* deviceUser;
    URingtone* ringtoneUser;
    IInstanceLog* log;
    void* observer;
    MediaIoSettings* settings;
    bool closing;
    std::vector<DeviceItem> devices;
    std::vector<ToneItem> ringtones;
    std::vector<ToneItem> tones;
    vstd::list<SelectedDeviceIo> selectedDevices;
    vstd::list<SelectedDeviceIo> selectedRingtones;
    std::string rememberedApp;
    bool hasRememberedApp;
    bool ignoreSelectDevice, selectedDeviceRemoved, ignoreSelectRingtone, selectedRingtoneRemoved;
    vstd::list<UDeviceIoHelper> deviceUsers;
    vstd::list<URingtoneHelper> ringtoneUsers;
    PostedCalls posts;
};

#pragma once
// The Mac's ringer: the output devices (the default system output first), the shell's ringtone
// and notification-tone lists, and playback through the shell's player. Ringing is reported to
// the call device so that the UI can present the call. Queries are answered from a later loop
// pass; a CoreAudio listener thread only writes a byte into the device-change pipe.
#include <deque>
#include <string>
#include <vector>

#include "audio/ringer/ringer.h"
#include "audio/ringer/tone_list_reader.h"
#include "platform/coreaudio/core_audio.h"
#include "sdk/common/loop/io_context.h"
#include "sdk/common/loop/posted_calls.h"

class ios_ringer : public UIoContext, public IRinger, private UPostedCalls {
public:
    ios_ringer(IoMux* mux, IInstanceLog* log);
    ~ios_ringer() override;

    void SetUser(URinger* user) override { this->user = user; }
    void QueryDevices(void* context) override;
    unsigned GetDeviceCount() override { return (unsigned)devices.size(); }
    const char* GetDeviceId(unsigned index) override;
    unsigned GetDeviceType(unsigned index) override { return 64; }
    unsigned GetDeviceCapabilities(unsigned index) override { return 0; }
    const char* GetDeviceName(unsigned index) override;
    void QueryRingtones(void* context) override;
    unsigned GetRingtoneCount() override { return ringtones.Count(); }
    const char* GetRingtoneTitle(unsigned index) override { return ringtones.Title(index); }
    const char* GetRingtoneIdent(unsigned index) override { return ringtones.Ident(index); }
    void RingtoneStart(const char* deviceId, int deviceMode, const char* ident) override;
    void RingtoneStop() override;
    void QueryNotificationTones(void* context) override;
    unsigned GetNotificationToneCount() override { return tones.Count(); }
    const char* GetNotificationToneTitle(unsigned index) override { return tones.Title(index); }
    const char* GetNotificationToneIdent(unsigned index) override { return tones.Ident(index); }
    void NotificationTonePlay(const char* deviceId, int deviceMode, const char* ident) override;
    void Close() override;

    static constexpr size_t nameSize = 4104;

private:
    enum Query : unsigned { queryDevices, queryRingtones, queryTones, queryCount };
    struct Device {
        std::string id;    // UID in the output scope
        std::string name;
        AudioObjectID object;
    };

    void IoContextNotify(bool readable, bool writable) override;
    void PostedCall(unsigned call) override;
    void FinalClose() override;
    void Post(Query query, void* context);
    void EnumerateDevices();
    void StopSound();
    // The name a playback request plays: a file URL unchanged, else the title of the element
    // whose tag is ident; null for no name.
    const char* ResolveName(const ToneListReader& list, const char* ident);
    static OSStatus DeviceListenerProc(AudioObjectID, UInt32 count, const AudioObjectPropertyAddress* addresses,
                                       void* context);

    IoMux* mux;
    IInstanceLog* log;
    URinger* user;
    const char* logName;
    ToneListReader ringtones;
    ToneListReader tones;
    std::deque<void*> contexts[queryCount];
    bool closing;
    std::vector<Device> devices;
    int pipeWrite;
    bool pipeValid;
    bool listening;
    bool playing;
    bool ringing;
    char name[nameSize];
    PostedCalls posts;
};

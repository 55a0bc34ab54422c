#pragma once
// Doubles of the local services the executors drive: a media provider whose media record every
// call and let the test answer as the media would, an audio service with recording channels, and
// a ringer. Every call becomes one line in the test's Recorder.
#include <cstdio>
#include <string>
#include <vector>

#include "audio/audioio/audio_io.h"
#include "audio/ringer/ringer_io.h"
#include "media/media.h"
#include "test/remote_services/remote_test_doubles.h"

inline std::string Text(const char* s)
{
    return s ? s : "-";
}

class FakeMedia : public IMedia {
public:
    // Appends itself to made, and clears its entry there when deleted.
    FakeMedia(UMedia* user, Recorder* r, std::vector<FakeMedia*>* made, int mediaType)
        : user(user), r(r), made(made), index(made->size()), name("media" + std::to_string(made->size() + 1))
    {
        made->push_back(this);
        r->Add(name + " created type=" + std::to_string(mediaType));
    }
    ~FakeMedia() override
    {
        (*made)[index] = nullptr;
        r->Add(name + " deleted");
    }

    void Initialize(ISocketProvider* udp, ISocketProvider* tcp, ISocketContext* context, u16 minPort, u16 maxPort,
                    const char* stunServers, const char* turnServers, const char* turnUsername,
                    const char* turnPassword, int mediaType, bool stunSlow, bool turnOnly, bool iceNoHost,
                    bool rtpOverTcp, int dropTx, int dropRx, const char* hostPbx, bool noVpnAddresses,
                    vstd::list<CodecAssignments>* assignments, bool rtcpMux, ISocketProvider* tls,
                    const char* excludeInterfaces, const char* recordingUrl, const byte* recordingGuid, bool recordOn,
                    bool recordRtpStream, const char* currentUserSip, const char* recordingUsername,
                    const char* recordingPassword) override
    {
        int pairs = 0;
        for (CodecAssignments* a = assignments ? assignments->first : nullptr; a; a = a->next) pairs++;
        std::string guid = "-";
        if (recordingGuid) {
            guid.clear();
            char hex[3];
            for (int i = 0; i < 16; i++) {
                snprintf(hex, sizeof(hex), "%02x", recordingGuid[i]);
                guid += hex;
            }
        }
        r->Add(name + " Initialize providers=" + std::to_string(udp && tcp && tls && context) + " ports=" +
               std::to_string(minPort) + "-" + std::to_string(maxPort) + " stun=" + Text(stunServers) + " turn=" +
               Text(turnServers) + "," + Text(turnUsername) + "," + Text(turnPassword) + " type=" +
               std::to_string(mediaType) + " flags=" + std::to_string(stunSlow) + std::to_string(turnOnly) +
               std::to_string(iceNoHost) + std::to_string(rtpOverTcp) + std::to_string(noVpnAddresses) +
               std::to_string(rtcpMux) + std::to_string(recordOn) + std::to_string(recordRtpStream) +
               " drop=" + std::to_string(dropTx) + std::to_string(dropRx) + " pbx=" + Text(hostPbx) +
               " assignments=" + std::to_string(pairs) + " exclude=" + Text(excludeInterfaces) + " rec=" +
               Text(recordingUrl) + "," + guid + "," + Text(currentUserSip) + "," + Text(recordingUsername) + "," +
               Text(recordingPassword));
    }
    void Connect(MediaConfig* remote, u8 iceRole, int dtlsRole) override
    {
        std::string e = name + " Connect role=" + std::to_string(iceRole) + "," + std::to_string(dtlsRole);
        if (remote) {
            e += " type=" + std::to_string(remote->type) + " dtmf=" + std::to_string(remote->dtmfPt) +
                 " addr=" + Text(remote->addr) + ":" + std::to_string(remote->port) + " mc=" + Text(remote->mcAddr) +
                 ":" + std::to_string(remote->mcPort);
            for (Codec* c = remote->codecs.first; c; c = c->next)
                e += " codec=" + std::to_string(c->coder) + "/" + std::to_string(c->pt) + "/" +
                     std::to_string(c->xmit) + std::to_string(c->recv) + "/rate" + std::to_string(c->rate);
            if (remote->ice) {
                e += " ice=" + Text(remote->ice->usr) + "," + Text(remote->ice->pwd) + "," +
                     Text(remote->ice->fingerprint) + ",mux" + std::to_string(remote->ice->rtcpMux);
                for (IceCandidate* k = remote->ice->candidates.first; k; k = k->next)
                    e += " cand=" + std::to_string(k->type) + ":" + Text(k->addr) + ":" + std::to_string(k->rtp) +
                         "," + std::to_string(k->rtcp) + "(" + Text(k->r_addr) + ":" + std::to_string(k->r_rtp) +
                         ")" + Text(k->foundation) + "/" + std::to_string(k->rtp_prio);
            }
            remote->Destroy();
            delete remote;
        }
        r->Add(e);
    }
    void RtpSend(const byte* data, int len, u32 timestamp, int reserved, int info, bool flag) override
    {
        r->Add(name + " RtpSend " + std::to_string(len) + " ts=" + std::to_string(timestamp) + " " +
               std::to_string(info) + std::to_string(flag));
    }
    void RtpForward(const byte* data, int len, u32 timestamp, i16 gap, bool marker) override
    {
        r->Add(name + " RtpForward " + std::to_string(len) + " gap=" + std::to_string(gap));
    }
    void RtcpSend(const byte* packet, int len) override { r->Add(name + " RtcpSend " + std::to_string(len)); }
    void SendFullIntraRequest(bool) override {}
    void RtpDtmf(char digit, u8 pt) override
    {
        r->Add(name + " RtpDtmf " + std::string(1, digit) + " pt=" + std::to_string(pt));
    }
    void RecordingOn(bool on) override { r->Add(name + " RecordingOn " + std::to_string(on)); }
    void RequestKeyFrame() override { r->Add(name + " RequestKeyFrame"); }
    void SctpSend(const byte*, int, unsigned) override {}
    void Reserved() override {}
    void Close() override
    {
        r->Add(name + " Close");
        closed = true;
    }
    bool IsClosed() override { return closed; }
    void RewriteIceCredentials(const char* usr, const char* pwd) override
    {
        r->Add(name + " RewriteIceCredentials " + Text(usr) + "," + Text(pwd));
    }
    void CleanSrtpKeys() override { r->Add(name + " CleanSrtpKeys"); }

    UMedia* user;
    Recorder* r;
    std::vector<FakeMedia*>* made;
    size_t index;
    std::string name;
    bool closed = false;
};

class FakeMediaProvider : public IMediaProvider {
public:
    explicit FakeMediaProvider(Recorder* r) : r(r) {}
    IMedia* CreateMedia(IoMux*, UMedia* user, IInstanceLog*, int mediaType) override
    {
        return new FakeMedia(user, r, &made, mediaType);
    }
    Recorder* r;
    std::vector<FakeMedia*> made;  // deleted by their user, null from then on
};

class FakeAudioChannel : public IAudioIoChannel {
public:
    // *latest names the newest channel until it is deleted.
    FakeAudioChannel(UMediaIoChannel* user, Recorder* r, FakeAudioChannel** latest) : user(user), r(r), latest(latest)
    {
        *latest = this;
        r->Add("channel created");
    }
    ~FakeAudioChannel() override
    {
        if (*latest == this) *latest = nullptr;
        r->Add("channel deleted");
    }
    void Open() override { r->Add("channel Open"); }
    void RtpRecv(const u8* data, size_t len, u32 timestamp, int sequenceDifference, bool marker) override
    {
        r->Add("channel RtpRecv " + std::to_string(len) + " ts=" + std::to_string(timestamp) + " seq=" +
               std::to_string(sequenceDifference) + " m=" + std::to_string(marker));
    }
    void Close() override { r->Add("channel Close"); }
    void Initialize(int, bool, int, unsigned, unsigned, unsigned, unsigned, int) override {}
    bool ReceiveFrame() override { return false; }
    const i16* GetReceiveSamples() override { return nullptr; }
    const i16* GetReceiveSamplesCodecRate() override { return nullptr; }
    void SendFrame(const i16*) override {}

    UMediaIoChannel* user;
    Recorder* r;
    FakeAudioChannel** latest;
};

class FakeAudioIo : public IAudioIo {
public:
    explicit FakeAudioIo(Recorder* r) : r(r) {}
    void QueryDevices(void* context) override { r->Add(std::string("audio QueryDevices") + (context ? " ctx" : "")); }
    const char* StartDevice(void* user, void* context, const char* deviceId, int mode) override
    {
        r->Add("audio StartDevice " + Text(deviceId) + " " + std::to_string(mode) + (user || context ? " ctx" : ""));
        return deviceId;
    }
    void StopDevice(void*, const char* deviceId) override { r->Add("audio StopDevice " + Text(deviceId)); }
    UDeviceIoHelper* AddDeviceIoUser(UDeviceIo* user) override
    {
        deviceUser = user;
        r->Add("audio AddDeviceIoUser");
        return nullptr;
    }
    void RemoveDeviceIoUser(UDeviceIo* user) override
    {
        if (deviceUser == user) deviceUser = nullptr;
        r->Add("audio RemoveDeviceIoUser");
    }
    void Initialize(UAudioIo*, UDeviceIo*) override {}
    void AudioExec(IAudioExec*) override {}
    void StartMonitoring(const char*, int) override {}
    void StopMonitoring(const char*) override {}
    void StartHookDevice(const char* deviceId) override { r->Add("audio StartHookDevice " + Text(deviceId)); }
    void StopHookDevice(const char* deviceId) override { r->Add("audio StopHookDevice " + Text(deviceId)); }
    void SendHookKey(const char* deviceId, u8 key, u8 callId, const char* number, const char* name) override
    {
        r->Add("audio SendHookKey " + Text(deviceId) + " key=" + std::to_string(key) + " call=" +
               std::to_string(callId) + " " + Text(number) + "," + Text(name));
    }
    void AcquireHookDevice(const char* deviceId) override { r->Add("audio AcquireHookDevice " + Text(deviceId)); }
    unsigned DeviceCapabilities(const char*) override { return 0; }
    void Mute(bool microphone, bool speaker) override
    {
        r->Add("audio Mute " + std::to_string(microphone) + std::to_string(speaker));
    }
    void StartDualTones(unsigned flags, unsigned count, const DualTone* tones) override
    {
        std::string e = "audio StartDualTones flags=" + std::to_string(flags) + " count=" + std::to_string(count);
        for (unsigned i = 0; i < count; i++)
            e += " [" + std::to_string(tones[i].onTimeMs) + "," + std::to_string(tones[i].offTimeMs) + "," +
                 std::to_string(tones[i].frequency0) + "," + std::to_string(tones[i].level0) + "," +
                 std::to_string(tones[i].frequency1) + "," + std::to_string(tones[i].level1) + "]";
        r->Add(e);
    }
    void StopDualTones() override { r->Add("audio StopDualTones"); }
    void LoopTest(bool on) override { r->Add("audio LoopTest " + std::to_string(on)); }
    IAudioIoChannel* CreateChannel(UMediaIoChannel* user) override
    {
        r->Add("audio CreateChannel");
        if (noDevice) return nullptr;
        return new FakeAudioChannel(user, r, &lastChannel);
    }
    void InitializeChannel(IAudioIoChannel* channel, int coder, bool sc, int ms) override
    {
        r->Add("audio InitializeChannel " + std::to_string(channel == lastChannel) + " coder=" +
               std::to_string(coder) + " sc=" + std::to_string(sc) + " ms=" + std::to_string(ms));
    }
    void ChannelOpened(IAudioIoChannel*) override {}
    void ChannelClosed(IAudioIoChannel*) override {}
    void ChannelDestroyed(IAudioIoChannel*) override {}
    void Close(UAudioIo*) override {}
    void SetSelectionObserver(USelectionObserver*) override {}
    UHookDeviceHelper* AddHookDeviceUser(UHookDevice* user) override
    {
        hookUser = user;
        r->Add("audio AddHookDeviceUser");
        return nullptr;
    }
    void RemoveHookDeviceUser(UHookDevice* user) override
    {
        if (hookUser == user) hookUser = nullptr;
        r->Add("audio RemoveHookDeviceUser");
    }
    void HookKeyReceived(const char*, u8) override {}
    void HookDeviceMsg(const char*, const char*) override {}

    Recorder* r;
    UDeviceIo* deviceUser = nullptr;
    UHookDevice* hookUser = nullptr;
    FakeAudioChannel* lastChannel = nullptr;  // the newest channel while it exists
    bool noDevice = false;
};

class FakeRingerIo : public IRingerIo {
public:
    explicit FakeRingerIo(Recorder* r) : r(r) {}
    void QueryDevices(void* context) override { r->Add(std::string("ringer QueryDevices") + (context ? " ctx" : "")); }
    UDeviceIoHelper* AddDeviceIoUser(UDeviceIo* user) override
    {
        deviceUser = user;
        r->Add("ringer AddDeviceIoUser");
        return nullptr;
    }
    void RemoveDeviceIoUser(UDeviceIo* user) override
    {
        if (deviceUser == user) deviceUser = nullptr;
        r->Add("ringer RemoveDeviceIoUser");
    }
    void Initialize(URingerIo*, UDeviceIo*, URingtone*) override {}
    void QueryRingtones(void* context) override
    {
        r->Add(std::string("ringer QueryRingtones") + (context ? " ctx" : ""));
    }
    void RingtoneStart(const char* deviceId, int mode, const char* ident) override
    {
        r->Add("ringer RingtoneStart " + Text(deviceId) + " " + std::to_string(mode) + " " + Text(ident));
    }
    void RingtoneStop(const char* deviceId) override { r->Add("ringer RingtoneStop " + Text(deviceId)); }
    void QueryNotificationTones(void* context) override
    {
        r->Add(std::string("ringer QueryNotificationTones") + (context ? " ctx" : ""));
    }
    void NotificationTonePlay(const char* deviceId, int mode, const char* ident) override
    {
        r->Add("ringer NotificationTonePlay " + Text(deviceId) + " " + std::to_string(mode) + " " + Text(ident));
    }
    void SetSelectionObserver(void*) override {}
    void Close(URingerIo*) override {}
    void RemoteRingerIoRingtoneAdded(const char*, const char*, bool) override {}
    void RemoteRingerIoRingtoneRemoved(const char*, const char*) override {}
    void RemoteRingerIoQueryRingtonesResult() override {}
    URingtoneHelper* AddRingtoneUser(URingtone* user) override
    {
        ringtoneUser = user;
        r->Add("ringer AddRingtoneUser");
        return nullptr;
    }
    void RemoveRingtoneUser(URingtone* user) override
    {
        if (ringtoneUser == user) ringtoneUser = nullptr;
        r->Add("ringer RemoveRingtoneUser");
    }

    Recorder* r;
    UDeviceIo* deviceUser = nullptr;
    URingtone* ringtoneUser = nullptr;
};

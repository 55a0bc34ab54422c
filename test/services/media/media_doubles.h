#pragma once
// Doubles of what the media service works with: media sessions of the transport that record
// what they are asked and that the test answers (or that pass RTP to a partner), a provider of
// them, the video and sharing services with their channels, an audio service that records the
// session's requests, a web-server plug-in, and the parts that hand these to the service.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/audioio/audio_io.h"
#include "media/media.h"
#include "sdk/common/loop/io_exec.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/text/str_dup.h"
#include "services/media/app_client_media_parts.h"
#include "services/websocket/webserver_plugin.h"
#include "test/audio/audioio/fake_audio_phone.h"

// What the doubles were asked, in order, across all of them.
using CallLog = std::vector<std::string>;

class DoubleMedia : public IMedia {
public:
    struct Init {
        u16 minPort, maxPort;
        std::string stun, turn, turnUser, turnPassword;
        int mediaType;
        bool stunSlow, turnOnly, iceNoHost, rtcpMux;
        std::vector<std::pair<int, int>> assignments;
    };
    DoubleMedia(UMedia* user, CallLog* log) : user(user), log(log) {}
    ~DoubleMedia() override
    {
        if (remote) {
            remote->Destroy();
            delete remote;
        }
        if (partner) partner->partner = nullptr;
    }

    void Initialize(ISocketProvider*, ISocketProvider*, ISocketContext*, u16 minPort, u16 maxPort, const char* stun,
                    const char* turn, const char* turnUser, const char* turnPassword, int mediaType, bool stunSlow,
                    bool turnOnly, bool iceNoHost, bool, int, int, const char*, bool,
                    vstd::list<CodecAssignments>* assignments, bool rtcpMux, ISocketProvider*, const char*,
                    const char*, const byte*, bool, bool, const char*, const char*, const char*) override
    {
        init = std::make_unique<Init>();
        *init = {minPort, maxPort, Text(stun), Text(turn), Text(turnUser), Text(turnPassword), mediaType, stunSlow,
                 turnOnly, iceNoHost, rtcpMux, {}};
        for (CodecAssignments* a = assignments->first; a; a = a->next) init->assignments.push_back({a->coder, a->pt});
        log->push_back("media initialize");
    }
    void Connect(MediaConfig* config, u8 iceRole, int dtlsRole) override
    {
        if (remote) {
            remote->Destroy();
            delete remote;
        }
        remote = config;
        this->iceRole = iceRole;
        this->dtlsRole = dtlsRole;
        log->push_back("media connect");
    }
    void RtpSend(const byte* data, int len, u32 timestamp, int, int, bool) override
    {
        sent++;
        if (partner) partner->user->MediaRtpRecvResult(partner, data, len, timestamp, 0, false);
    }
    void RtpForward(const byte*, int, u32, i16, bool) override {}
    void RtcpSend(const byte*, int) override {}
    void SendFullIntraRequest(bool) override {}
    void RtpDtmf(char digit, u8 pt) override { dtmf += std::string(1, digit) + "/" + std::to_string(pt) + " "; }
    void RecordingOn(bool) override {}
    void RequestKeyFrame() override {}
    void SctpSend(const byte*, int, unsigned) override {}
    void Reserved() override {}
    void Close() override
    {
        closeCalls++;
        log->push_back("media close");
    }
    bool IsClosed() override { return closeCalls > 0; }
    void RewriteIceCredentials(const char*, const char*) override {}
    void CleanSrtpKeys() override {}

    UMedia* const user;
    CallLog* const log;
    std::unique_ptr<Init> init;
    MediaConfig* remote = nullptr;
    int iceRole = -1, dtlsRole = -1;
    int closeCalls = 0;
    int sent = 0;
    std::string dtmf;
    DoubleMedia* partner = nullptr;  // RTP sent goes to the partner's user

private:
    static std::string Text(const char* s) { return s ? s : "<null>"; }
};

class DoubleMediaProvider : public IMediaProvider {
public:
    explicit DoubleMediaProvider(CallLog* log, std::vector<DoubleMedia*>* made) : log(log), made(made) {}
    IMedia* CreateMedia(IoMux*, UMedia* user, IInstanceLog*, int) override
    {
        made->push_back(new DoubleMedia(user, log));
        return made->back();
    }
    CallLog* log;
    std::vector<DoubleMedia*>* made;  // deleted by their connections
};

// Completes its close from a later loop pass.
class DoubleChannel : public IVideoIoChannel, public IAppSharingIoChannel, private UIoExec {
public:
    DoubleChannel(IoMux* mux, UMediaIoChannel* user, CallLog* log, const char* kind)
        : mux(mux), user(user), log(log), kind(kind)
    {
    }
    ~DoubleChannel() override { log->push_back(kind + " channel deleted"); }
    void Open() override { log->push_back(kind + " channel open"); }
    void RtpRecv(const u8*, size_t len, u32, int, bool) override { received++; }
    // A NACK's item as hex.
    void EventRecv(int event, void* context) override
    {
        std::string text = kind + " channel event " + std::to_string(event);
        if (event == MEDIA_EVENT_NACK && context) {
            char hex[9];
            const byte* b = (const byte*)context;
            snprintf(hex, sizeof hex, "%02x%02x%02x%02x", b[0], b[1], b[2], b[3]);
            text += std::string(" ") + hex;
        }
        log->push_back(text);
    }
    void Close() override
    {
        log->push_back(kind + " channel close");
        mux->PostExec(this, nullptr);
    }
    void Initialize(const void*, const char* channelId, int coder, int connType, bool) override
    {
        log->push_back(kind + " channel initialize " + channelId + " " + std::to_string(coder) + " " +
                       std::to_string(connType));
    }
    void Initialize(const void*, const char* channelId, int coder) override
    {
        log->push_back(kind + " channel initialize " + channelId + " " + std::to_string(coder));
    }
    IoMux* mux;
    UMediaIoChannel* user;
    CallLog* log;
    std::string kind;
    int received = 0;

private:
    void IoExec(void*) override { user->MediaIoCloseComplete(static_cast<IVideoIoChannel*>(this)); }
};

class DoubleVideoIo : public IVideoIo {
public:
    explicit DoubleVideoIo(CallLog* log) : log(log) {}
    ~DoubleVideoIo() override { log->push_back("video deleted"); }
    void QueryDevices(void* context) override { log->push_back("video query"); }
    const char* StartDevice(void*, void*, const char*, int) override { return nullptr; }
    void StopDevice(void*, const char* id) override { log->push_back(std::string("video stop ") + id); }
    void SubscribeApplications() override { log->push_back("video subscribe"); }
    IVideoIoChannel* CreateChannel(UMediaIoChannel*) override { return nullptr; }
    void Initialize(UVideoIo* u, UDeviceIo* d, UAppSharingIo* a) override
    {
        user = u;
        deviceUser = d;
        log->push_back("video initialize");
    }
    const char* StartVideoDevice(const void*, void*, const char* id, int width, int height, int mode) override
    {
        log->push_back(std::string("video start ") + (id ? id : "-") + " " + std::to_string(width) + "x" +
                       std::to_string(height) + " " + std::to_string(mode));
        return id;
    }
    void StartLocalVideoEncoder(const void*, const char* ch, int coder, bool) override
    {
        log->push_back("video local encoder " + std::string(ch) + " " + std::to_string(coder));
    }
    void StartRemoteVideoEncoder(const void*, const char* ch, int coder) override
    {
        log->push_back("video remote encoder " + std::string(ch) + " " + std::to_string(coder));
    }
    void StopLocalVideoEncoder(const void*, const char* ch, int coder) override
    {
        log->push_back("video stop encoder " + std::string(ch) + " " + std::to_string(coder));
    }
    void Close() override { log->push_back("video close"); }

    CallLog* log;
    UVideoIo* user = nullptr;
    UDeviceIo* deviceUser = nullptr;
};

class DoubleAppSharingIo : public IAppSharingIo {
public:
    explicit DoubleAppSharingIo(CallLog* log) : log(log) {}
    ~DoubleAppSharingIo() override { log->push_back("sharing deleted"); }
    void UnshareAllApplications(void*) override { log->push_back("sharing unshare all"); }
    void UnsubscribeApplications() override { log->push_back("sharing unsubscribe"); }
    void ShareApplication(void*, unsigned id) override { log->push_back("sharing share " + std::to_string(id)); }
    void Initialize(UAppSharingIo* u, UDeviceIo*) override
    {
        user = u;
        log->push_back("sharing initialize");
    }
    void Close() override { log->push_back("sharing close"); }
    void AddRemoteContainer(void* sharing, void* viewer, const char* id, int type) override
    {
        log->push_back(std::string("sharing add container ") + (sharing ? "session" : "none") + " " + id + " " +
                       std::to_string(type));
    }
    void RemoveRemoteContainer(void*, int type) override
    {
        log->push_back("sharing remove container " + std::to_string(type));
    }
    void SignalingMessage(void*, const void* data, size_t length) override
    {
        log->push_back("sharing signaling " + std::string((const char*)data, length));
    }

    CallLog* log;
    UAppSharingIo* user = nullptr;
};

// The audio service's requests of a session, recorded.
class DoubleAudioIo : public IAudioIo {
public:
    explicit DoubleAudioIo(CallLog* log) : log(log) {}
    void QueryDevices(void* context) override
    {
        contexts.push_back(context);
        log->push_back("audio query");
    }
    const char* StartDevice(void*, void*, const char* id, int mode) override
    {
        log->push_back(std::string("audio start ") + (id ? id : "-") + " " + std::to_string(mode));
        return id;
    }
    void StopDevice(void*, const char* id) override { log->push_back(std::string("audio stop ") + id); }
    void Initialize(UAudioIo* u, UDeviceIo*) override { user = u; }
    void AudioExec(IAudioExec*) override {}
    void StartMonitoring(const char*, int) override {}
    void StopMonitoring(const char*) override {}
    void StartHookDevice(const char* id) override { log->push_back(std::string("audio hook ") + id); }
    void StopHookDevice(const char* id) override { log->push_back(std::string("audio unhook ") + id); }
    void SendHookKey(const char* id, u8 key, u8 callId, const char*, const char*) override
    {
        log->push_back(std::string("audio key ") + id + " " + std::to_string(key) + " " + std::to_string(callId));
    }
    void AcquireHookDevice(const char*) override {}
    unsigned DeviceCapabilities(const char*) override { return 0; }
    void Mute(bool mic, bool speaker) override
    {
        log->push_back(std::string("audio mute ") + (mic ? "1" : "0") + (speaker ? "1" : "0"));
    }
    void StartDualTones(unsigned flags, unsigned count, const DualTone* tones) override
    {
        toneFlags = flags;
        this->tones.assign(tones, tones + count);
        log->push_back("audio tones " + std::to_string(count));
    }
    void StopDualTones() override { log->push_back("audio stop tones"); }
    void LoopTest(bool) override {}
    IAudioIoChannel* CreateChannel(UMediaIoChannel*) override { return nullptr; }
    void InitializeChannel(IAudioIoChannel*, int, bool, int) override {}
    void ChannelOpened(IAudioIoChannel*) override {}
    void ChannelClosed(IAudioIoChannel*) override {}
    void ChannelDestroyed(IAudioIoChannel*) override {}
    void Close(UAudioIo* u) override
    {
        log->push_back("audio close");
        u->CloseAudioIoComplete();
    }
    void SetSelectionObserver(USelectionObserver*) override {}
    UHookDeviceHelper* AddHookDeviceUser(UHookDevice*) override { return nullptr; }
    void RemoveHookDeviceUser(UHookDevice*) override {}
    void HookKeyReceived(const char*, u8) override {}
    void HookDeviceMsg(const char*, const char*) override {}

    CallLog* log;
    UAudioIo* user = nullptr;
    std::vector<void*> contexts;
    unsigned toneFlags = 0;
    std::vector<DualTone> tones;
};

class TestPlugin : public IWebserverPlugin {
public:
    explicit TestPlugin(CallLog* log) : log(log) {}
    ~TestPlugin() override { log->push_back("plugin deleted"); }
    void Listen(const char*, const char*) override { log->push_back("plugin listen"); }
    void Cancel(int code) override { log->push_back("plugin cancel " + std::to_string(code)); }
    void WebsocketAccept(UWebsocket* user) override { accepted = user; }
    void Close() override { log->push_back("plugin close"); }
    CallLog* log;
    UWebsocket* accepted = nullptr;
};

class TestPluginProvider : public IWebserverPluginProvider {
public:
    explicit TestPluginProvider(CallLog* log) : log(log) {}
    IWebserverPlugin* Create(IoMux*, ISocketProvider*, UWebserverPlugin* u, const char* webserver, const char*,
                             IInstanceLog*) override
    {
        user = u;
        plugin = new TestPlugin(log);
        return plugin;
    }
    CallLog* log;
    UWebserverPlugin* user = nullptr;
    TestPlugin* plugin = nullptr;
};

// The parts a test hands the service: the fake audio device (or none), the media doubles, and,
// when asked for, the video and sharing doubles.
class TestParts : public IAppClientMediaParts {
public:
    IAudioPhone* CreateAudioPhone(IoMux*, IInstanceLog*, int, ISocketProvider*) override
    {
        phone = new FakeAudioPhone();
        phone->devices = {{"mic", "Microphone", 1, 1}, {"usb", "USB Headset", 2, 7}};
        return phone;
    }
    IAudioIo* CreateAudioIo(IoMux* mux, IAudioPhone* p, int frameSamples8k, MediaIoSettings* settings) override
    {
        if (doubleAudio) return audio = new DoubleAudioIo(&log);
        return IAudioIo::Create(mux, p, frameSamples8k, settings);
    }
    IMediaProvider* CreateMediaProvider() override { return new DoubleMediaProvider(&log, &media); }
    IVideoIo* CreateVideoIo(IoMux* mux, IInstanceLog* instanceLog, MediaIoSettings* settings) override
    {
        if (makeVideo) return realVideo = makeVideo(mux, instanceLog, settings);
        return withVideo ? (video = new DoubleVideoIo(&log)) : nullptr;
    }
    IAppSharingIo* CreateAppSharingIo(IoMux*, IInstanceLog*, MediaIoSettings*) override
    {
        return withSharing ? (sharing = new DoubleAppSharingIo(&log)) : nullptr;
    }
    IVideoIoChannel* CreateVideoChannel(IoMux* mux, IVideoIo* io, UMediaIoChannel* user, IInstanceLog*) override
    {
        if (makeVideo) return io->CreateChannel(user);
        return new DoubleChannel(mux, user, &log, "video");
    }
    IAppSharingIoChannel* CreateAppSharingChannel(IoMux* mux, IAppSharingIo*, UMediaIoChannel* user, IInstanceLog*,
                                                  const char*, MediaIoSettings*) override
    {
        return new DoubleChannel(mux, user, &log, "sharing");
    }

    bool withVideo = true, withSharing = true, doubleAudio = false;
    // Makes a real video service instead of the double (its channels are then its own).
    std::function<IVideoIo*(IoMux*, IInstanceLog*, MediaIoSettings*)> makeVideo;
    IVideoIo* realVideo = nullptr;
    DoubleAudioIo* audio = nullptr;
    CallLog log;
    FakeAudioPhone* phone = nullptr;  // owned by the service
    std::vector<DoubleMedia*> media;
    DoubleVideoIo* video = nullptr;
    DoubleAppSharingIo* sharing = nullptr;
};

#pragma once
// The application's executors over live services, behind a Citrix instance whose relay is a
// double: real media sessions on 127.0.0.2 (UDP, DTLS), and the real audio service and ringer on
// a simulated headset, and the video service when the caller hands one (made by the program's
// parts, AppClientMediaParts, owned by the rig from then on). The caller writes the in-session
// client's messages and drives the loop through a script of steps. Shared by the tests that
// replay hostile message orders and their fuzz target.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "audio/audioio/audio_io.h"
#include "audio/coreaudio/audio_phone.h"
#include "audio/ringer/ringer.h"
#include "audio/ringer/ringer_io.h"
#include "media/session/media_provider.h"
#include "media_io/video_io_if.h"
#include "platform/coreaudio/coreaudio_testing.h"
#include "platform/interfaces/interfaces_testing.h"
#include "platform/main_queue/main_queue.h"
#include "platform/tone_playback/tone_playback.h"
#include "services/media/app_client_media_parts.h"
#include "sdk/common/service/openssl_shared/ssl.h"
#include "sdk/common/socket/tcpsocket_provider.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "media_io/media_io_settings.h"
#include "test/audio/coreaudio/ios_dsp_fixture.h"
#include "test/remote_services/remote_executor_rig.h"
#include "test/sdk/common/socket/socket_test_util.h"

class LiveServicesOwner : public UAudioIo, public URingerIo, public UVideoIo {
public:
    void CloseAudioIoComplete() override { audioClosed = true; }
    void CloseRingerIoComplete() override { ringerClosed = true; }
    void CloseVideoIoComplete() override { videoClosed = true; }
    bool audioClosed = false;
    bool ringerClosed = false;
    bool videoClosed = false;
};

class LiveRigLog : public IInstanceLog {
public:
    const char* GetAppName() override { return "live"; }
    const char* GetAppDomain() override { return ""; }
};

class RemoteLiveRig : public RemoteExecutorRig {
public:
    void StartLive(IoMux* mux, IVideoIo* videoIo = nullptr)
    {
        PlatformSetInterfaces({{"en0", "127.0.0.2"}});
        CoreAudioSimReset();
        PlatformMainQueueDrain();
        AudioObjectID headset = CoreAudioSimAddDevice(
            {"Headset", "headset", "Headset:1a2b:3c4d", kAudioDeviceTransportTypeUSB, 1, 2, 48000});
        CoreAudioSimSetDefaultInput(headset);
        CoreAudioSimSetDefaultOutput(headset);
        phone = IAudioPhone::Create(mux, &log, 160, nullptr, new FakeHeadsets);
        audioIo = IAudioIo::Create(mux, phone, 160, &settings);
        audioIo->Initialize(&owner, nullptr);
        ringer = IRinger::Create(mux, &log);
        ringerLive = IRingerIo::Create(mux, ringer, &log, &settings);
        ringerLive->Initialize(&owner, nullptr, nullptr);
        provider.reset(CreateMediaProvider());
        context->SetDTLS(true);
        RemoteMediaResources resources = {mux, &tcp, nullptr, &udp, provider.get(), context.get()};
        video = videoIo;
        if (video) video->Initialize(&owner, nullptr, nullptr);
        live = std::make_unique<RemoteServicesExecutors>(resources, audioIo, ringerLive, video);
        Start(mux, "/nonexistent/windows", "/", live.get());
    }

    // Steps of a script (the loop runs once per script, as a loop that shut down stays down).
    // The script's limit counts its 1 ms ticks, which a fast loop may run in far less real time:
    // a script for this rig takes a limit of a minute, which only a hang reaches.
    // One message of the client, then ms of loop passes.
    SocketScript& Send(SocketScript& script, const std::string& json, unsigned ms = 20)
    {
        script.Then([this, json] {
            std::string frame(remoteFrameHeaderSize, '\0');
            PutBe32((byte*)&frame[0], (u32)json.size());
            relay->Feed(frame + json);
        });
        return Wait(script, ms);
    }
    SocketScript& Wait(SocketScript& script, unsigned ms)
    {
        script.Then([this] { mark = std::chrono::steady_clock::now(); });
        return script.When(
            [this, ms] { return std::chrono::steady_clock::now() - mark >= std::chrono::milliseconds(ms); }, [] {});
    }
    // Until n messages holding text have been sent.
    SocketScript& AwaitSent(SocketScript& script, const std::string& text, size_t n)
    {
        return script.When([this, text, n] { return Count(text) >= n; }, [] {});
    }
    // The relay goes: every executor must close what it opened and go, then the device services
    // must close (the audio service waits for every channel). A step that does not come fails
    // the script, saying which.
    SocketScript& Stopping(SocketScript& script)
    {
        return script.Then([this] { citrix->Stop(); })
            .When([this] { return service->citrixInstance == nullptr; },
                  [this] {
                      audioIo->Close(&owner);
                      ringerLive->Close(&owner);
                      if (video) video->Close();
                  })
            .When([this] { return owner.audioClosed; }, [] {})
            .When([this] { return owner.ringerClosed; }, [] {})
            .When([this] { return !video || owner.videoClosed; }, [] {});
    }
    // After the script: what is left is deleted. Only when the stop completed; else the objects
    // are left alone rather than torn down under live ones.
    void Finish()
    {
        if (!service || !owner.audioClosed || !owner.ringerClosed || (video && !owner.videoClosed)) return;
        ringtone_stop();
        if (service->localInstance) service->localInstance->Stop();
        delete service;
        service = nullptr;
        delete audioIo;
        delete phone;
        delete ringerLive;
        delete ringer;
        delete video;
        video = nullptr;
        audioIo = nullptr;
        phone = nullptr;
        ringerLive = nullptr;
        ringer = nullptr;
        PlatformUseRealInterfaces();
        PlatformMainQueueDrain();
        CoreAudioSimReset();
    }

    // The messages sent back to the client so far, collected from the relay double.
    const Events& Sent()
    {
        bool cut = false;
        for (std::string& m : Replies(&cut)) sent.push_back(std::move(m));
        return sent;
    }
    // How many sent messages hold text.
    size_t Count(const std::string& text)
    {
        size_t n = 0;
        for (const std::string& m : Sent()) n += m.find(text) != std::string::npos;
        return n;
    }

    std::chrono::steady_clock::time_point mark;
    Events sent;
    LiveRigLog log;
    MediaIoSettings settings;
    LiveServicesOwner owner;
    IAudioPhone* phone = nullptr;
    IAudioIo* audioIo = nullptr;
    IRinger* ringer = nullptr;
    IRingerIo* ringerLive = nullptr;
    IVideoIo* video = nullptr;
    UDPSocketProvider udp;
    TCPSocketProvider tcp;
    std::unique_ptr<IMediaProvider> provider;
    std::unique_ptr<ISSLSocketContext> context{GetSSLProvider()->CreateSSLSocketContext(nullptr)};
    std::unique_ptr<RemoteServicesExecutors> live;
};

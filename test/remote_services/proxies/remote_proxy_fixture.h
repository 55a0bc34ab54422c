#pragma once
// The device proxies of the in-session role driving the application's executors: an instance in
// the session, whose remote server carries its frames to the relay double of the plug-in side
// and the plug-in's frames back (framed both ways), makes its audio and ringer proxies over real
// local services of the peer's devices (and, when a test asks for it, its video proxy over a
// recording double); the Citrix instance of the plug-in carries them out with the application's
// executors over doubles of its services.
#include <functional>
#include <memory>
#include <vector>

#include "audio/audioio/audio_io.h"
#include "audio/ringer/ringer_io.h"
#include "media_io/media_io_settings.h"
#include "remote_services/host/remote_services_executors.h"
#include "test/remote_services/remote_executor_fixture.h"
#include "test/remote_services/remote_in_session_doubles.h"
#include "test/remote_services/remote_video_doubles.h"

// A call on a proxy and what it sets off at the far side's services.
template <class Service> struct RemoteProxyCall {
    std::function<void(Service*)> call;
    Events want;
};

// What the local services of the peer's devices report to their users, one line each.
class LocalDeviceEvents : public UDeviceIo, public UHookDevice, public URingtone, public UAudioIo, public URingerIo {
public:
    void MediaIoDeviceAdded(IDeviceIo*, void*, const char* id, int type, unsigned capabilities, const char* name,
                            bool) override
    {
        r.Add("local add " + Text(id) + " " + std::to_string(type) + "," + std::to_string(capabilities) + " " +
              Text(name));
    }
    void MediaIoDeviceRemoved(IDeviceIo*, void*, const char* id) override { r.Add("local remove " + Text(id)); }
    void MediaIoQueryDevicesResult(IDeviceIo*, void*) override { r.Add("local end"); }
    void HookDeviceMsg(IAudioIo*, const char* id, const char* msg) override
    {
        r.Add("local hook " + Text(id) + " " + Text(msg));
    }
    void HookKeyReceived(IAudioIo*, const char* id, u8 key) override
    {
        r.Add("local key " + Text(id) + " " + std::to_string(key));
    }
    void RingerIoRingtoneAdded(IRingerIo*, void*, const char* ident, const char* title, bool) override
    {
        r.Add("local ringtone " + Text(ident) + " " + Text(title));
    }
    void RingerIoRingtoneRemoved(IRingerIo*, void*, const char* ident, const char*) override
    {
        r.Add("local ringtone gone " + Text(ident));
    }
    void CloseAudioIoComplete() override { r.Add("audio closed"); }
    void CloseRingerIoComplete() override { r.Add("ringer closed"); }

    Recorder r;
};

class RemoteProxyTest : public RemoteExecutorTest {
protected:
    void SetUp() override
    {
        RemoteExecutorTest::SetUp();
        settings.remoteDevices = 1;
        localAudio = IAudioIo::Create(mux, nullptr, 160, &settings);
        localAudio->Initialize(&events, &events);
        localAudio->AddHookDeviceUser(&events);
        localRinger = IRingerIo::Create(mux, nullptr, nullptr, &settings);
        localRinger->Initialize(&events, &events, &events);
        RemoteMediaResources none = {};
        sessionExecutors = std::make_unique<RemoteServicesExecutors>(none, localAudio, localRinger,
                                                                     withVideo ? &localVideo : nullptr);
        link = std::make_unique<FakeSocketLink>(relay);
        session.Start(mux, link.get(), sessionExecutors.get());
        inSession = session.instance;
        audio = inSession->GetAudioIo();
        ringer = inSession->GetRingerIo();
        ASSERT_NE(audio, nullptr);
        ASSERT_NE(ringer, nullptr);
    }
    void TearDown() override
    {
        EXPECT_TRUE(session.Stop([this] { Carry(); })) << "the session's instance has stopped, its proxies closed";
        localAudio->RemoveHookDeviceUser(&events);
        localAudio->Close(&events);
        localRinger->Close(&events);
        Run();
        EXPECT_EQ(events.r.Take(), Events({"audio closed", "ringer closed"}));
        delete localAudio;
        delete localRinger;
        RemoteExecutorTest::TearDown();
    }
    // The relay tells the session that the plug-in is there: the proxies ask the far side for
    // the peer's devices and tones.
    void Connect()
    {
        server.Deliver(R"({"inf":"StaticVirtualChannel","mt":"hublioDllConnected"})");
        Carry();
        Events want = audioQueries;
        if (withVideo) want.insert(want.end(), videoQueries.begin(), videoQueries.end());
        want.insert(want.end(), ringerQueries.begin(), ringerQueries.end());
        EXPECT_EQ(Take(), want);
    }
    void Disconnect() { server.Deliver(R"({"inf":"StaticVirtualChannel","mt":"hublioDllDisconnected"})"); }
    // Runs both sides until no frame and no posted call is left.
    void Carry()
    {
        do {
            Run();
            server.Pump();
        } while (loop->HasQueuedCalls());
    }
    // Each call reaches the far side as it should; then the client goes, and none of them sends
    // anything.
    template <class Service> void ExpectCalls(Service* proxy, const std::vector<RemoteProxyCall<Service>>& cases)
    {
        for (const RemoteProxyCall<Service>& c : cases) {
            c.call(proxy);
            Carry();
            EXPECT_EQ(Take(), c.want) << c.want[0];
        }
        Disconnect();
        for (const RemoteProxyCall<Service>& c : cases) c.call(proxy);
        Carry();
        EXPECT_EQ(Take(), Events{}) << "sent without the client";
    }

    // What the far side's services are asked when the client comes (a real one records
    // nothing).
    Events audioQueries = {"audio AddDeviceIoUser", "audio QueryDevices ctx"};
    Events videoQueries = {"video QueryDevices ctx"};
    Events ringerQueries = {"ringer AddDeviceIoUser", "ringer QueryDevices ctx",
                            "ringer AddDeviceIoUser", "ringer QueryRingtones ctx",
                            "ringer AddDeviceIoUser", "ringer QueryNotificationTones ctx"};
    MediaIoSettings settings;
    LocalDeviceEvents events;
    IAudioIo* localAudio = nullptr;
    IRingerIo* localRinger = nullptr;
    // The session gets a video proxy over localVideo (set before SetUp).
    bool withVideo = false;
    FakeVideoIo localVideo{&events.r, "local video"};
    std::unique_ptr<RemoteServicesExecutors> sessionExecutors;
    std::unique_ptr<FakeSocketLink> link;
    InSessionSide session;
    RelayRemoteServer& server = session.server;
    RemoteServices* inSession = nullptr;
    IAudioIo* audio = nullptr;
    IRingerIo* ringer = nullptr;
};

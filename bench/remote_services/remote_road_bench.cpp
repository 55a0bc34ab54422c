// The call set-up on the remote-services road: from the client's "CreateMedia" on the "citrix"
// socket to its "MediaConnectResult" (ICE and DTLS-SRTP connected), through the Citrix instance
// and the media executor, with a media session of ours on the other loopback address as the far
// peer; the DTLS contexts carry certificates made beforehand. The counterpart of AiortcConnect
// in bench_media_aiortc_bench (aiortc's own set-up from createOffer to both connected) and of
// InitializeToConnected/1 (two bare sessions with certificates).
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/session/media_provider.h"
#include "platform/interfaces/interfaces_testing.h"
#include "remote_services/host/remote_services.h"
#include "remote_services/host/remote_services_executors.h"
#include "remote_services/host/remote_services_service.h"
#include "remote_services/messages/remote_media_description.h"
#include "remote_services/messages/remote_message.h"
#include "sdk/common/json/json.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/service/openssl_shared/ssl.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "sdk/common/socket/udsocket_provider.h"
#include "test/media/session/media_user.h"
#include "test/remote_services/remote_test_doubles.h"
#include "test/remote_services/call/call_harness.h"
#include "test/remote_services/call/session_client.h"

namespace {

double WallSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

// One call from the client's admission to the instance's stop, on a loop of its own; a tick
// every millisecond moves through the steps.
class RoadCall : public UTimer {
public:
    RoadCall() : mux(IoMux::Create(false, 0, false)), tick(mux, this), launcher(&r)
    {
        PlatformSetInterfaces({{"en0", "127.0.0.2"}, {"en1", "127.0.0.3"}});
        provider.reset(CreateMediaProvider());
        // Certificates made beforehand, as the service host makes its own once.
        for (ISSLSocketContext* c : {context.get(), peerContext.get()}) {
            c->SetDTLS(true);
            size_t length = 0;
            byte* certificate = GetSSLProvider()->CreateCertificate(nullptr, &length, 0);
            c->SetServerCertificate(certificate, length, nullptr);
            c->SetClientCertificate(certificate, length, nullptr);
            free(certificate);
        }
        executors = std::make_unique<RemoteServicesExecutors>(
            RemoteMediaResources{mux, nullptr, nullptr, &udp, provider.get(), context.get()}, nullptr, nullptr);
        path = docs.dir + "/citrix";
        service = new RemoteServicesService(mux, &uds, &serviceArgs, executors.get(), &launcher,
                                            (docs.dir + "/windows").c_str(), path.c_str());
        StartInstances(service);
    }
    ~RoadCall()
    {
        if (service->localInstance) service->localInstance->Stop();
        delete service;
        delete peer;
        delete mux;
        PlatformUseRealInterfaces();
    }

    // Seconds from "CreateMedia" to the connect result; negative when the call did not get there.
    double Run()
    {
        RemoteServices* citrix = service->citrixInstance;
        steps = {
            {nullptr, [citrix] { citrix->StartService(); }},
            {[citrix] { return citrix->MainState() == MainSocketState::Listening; },
             [this] { client.Connect(path); }},
            {[this] { return call.Find("hublioDllConnected") >= 0; }, [this] { Start(); }},
            {[this] { return call.Find("MediaInitializeComplete") >= 0 && !peerUser.locals.empty(); },
             [this] { Exchange(); }},
            {[this] { return call.Find("MediaConnectResult") >= 0 && peerUser.events.size() >= 2; },
             [this] {
                 connected = WallSeconds();
                 ok = call.Find(R"("state":"connected")") >= 0 && peerUser.events[1] == "connect null";
                 call.Json(R"({"inf":"IMedia","mt":"Close","id":0,"callId":1})");
                 call.Json(R"({"inf":"ISignalingRemote","mt":"DeleteCall","callId":1})");
                 peer->Close();
             }},
            {[this] { return call.Find("MediaCloseComplete") >= 0 && peerUser.events.back() == "close"; },
             [citrix] { citrix->Stop(); }},
            {[this] { return service->citrixInstance == nullptr; }, [this] { mux->Shutdown(); }},
        };
        tick.Start(0);
        mux->Run();
        return ok && next == steps.size() ? connected - started : -1;
    }

private:
    void Start()
    {
        started = WallSeconds();
        call.Announce();
        call.Json(R"({"inf":"IMedia","mt":"CreateMedia","id":0,"callId":1,"mediaType":0})");
        call.Json(R"({"inf":"IMedia","mt":"Initialize","id":0,"callId":1,"minPort":45000,"maxPort":45499,)"
                    R"("mediaType":0,"rtcpMux":true,"excludeInterfaces":"127.0.0.3,127.0.0.1"})");
        peer = provider->CreateMedia(mux, &peerUser, nullptr, 0);
        peer->Initialize(&udp, nullptr, peerContext.get(), 45500, 45999, nullptr, nullptr, nullptr, nullptr, 0, false,
                         false, false, false, 0, 0, nullptr, false, nullptr, true, nullptr, "127.0.0.2,127.0.0.1",
                         nullptr, nullptr, false, false, nullptr, nullptr, nullptr);
    }
    void Exchange()
    {
        std::string text = call.messages[(size_t)call.Find("MediaInitializeComplete")];
        std::unique_ptr<json_io> json(new json_io(&text[0]));
        if (!json->decode()) return;
        bool noCandidates = false;
        peer->Connect(RemoteReadChannels(json.get(), json->get_object(0, "channels"), MediaType::Audio, true, &noCandidates), 0, 1);
        RemoteMessage connect("IMedia", "Connect");
        connect.Int(connect.Root(), "id", 0);
        connect.Int(connect.Root(), "callId", 1);
        RemoteWriteChannels(&connect, connect.Root(), peerUser.locals.back(), MediaType::Audio, false, nullptr, 0);
        connect.Bool(connect.Root(), "iceRemoteRole", true);
        connect.Int(connect.Root(), "remoteDtlsRole", 2);
        connect.Send(&client, nullptr, 0, "Connect");
    }
    void TimerOnTimeout(ITimer*) override
    {
        while (next < steps.size() && (!steps[next].first || steps[next].first())) steps[next++].second();
        if (next == steps.size()) return;
        if (++ticks > 30000) {
            mux->Shutdown();
            return;
        }
        tick.Start(1);
    }

    IoMux* mux;
    ITimer tick;
    Recorder r;
    FakeLauncher launcher;
    TempDocuments docs;
    std::string path;
    UDSocketProvider uds;
    UDPSocketProvider udp;
    std::unique_ptr<IMediaProvider> provider;
    std::unique_ptr<ISSLSocketContext> context{GetSSLProvider()->CreateSSLSocketContext(nullptr)};
    std::unique_ptr<ISSLSocketContext> peerContext{GetSSLProvider()->CreateSSLSocketContext(nullptr)};
    std::unique_ptr<RemoteServicesExecutors> executors;
    AppServiceArgs serviceArgs;
    RemoteServicesService* service = nullptr;
    SessionClient client;
    CallHarness call{&client};
    RecordingMediaUser peerUser;
    IMedia* peer = nullptr;
    std::vector<std::pair<std::function<bool()>, std::function<void()>>> steps;
    size_t next = 0;
    int ticks = 0;
    double started = 0, connected = 0;
    bool ok = false;
};

void RoadConnect(benchmark::State& state)
{
    for (auto _ : state) {
        double seconds = RoadCall().Run();
        if (seconds < 0) {
            state.SkipWithError("the call did not connect");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(RoadConnect)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace


// Call set-up against aiortc, call after call: our audio session on 127.0.0.2 and one aiortc
// peer script (the interop tests' aiortc_peer.py) on 127.0.0.3, a fresh connection of it for each
// call, signalled through the tests' SDP translation while our loop runs; the offerer alternates (the offerer
// controls ICE, the answerer is the DTLS client, as the tests' calls agree). Each call is timed
// from our Connect (both descriptions known) to our connect result: the ICE checks and the
// DTLS-SRTP handshake. The counters give the fastest, median and slowest set-up and how many
// took over 0.3 s, where a lost or unanswered first message would show as a retransmission.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "media/session/media_provider.h"
#include "platform/interfaces/interfaces_testing.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/service/openssl_shared/ssl.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "test/interop/media/sdp/sdp_media_config.h"
#include "test/interop/media/session/aiortc_peer.h"
#include "test/media/session/media_user.h"

namespace {

using Clock = std::chrono::steady_clock;

// One call; the seconds from our Connect to our connect result, negative when it did not connect.
// Our loop keeps running while aiortc answers, as it does while a client signals: aiortc's
// first checks may come before our Connect.
class Call : public UTimer {
public:
    Call(AiortcPeer* peer, ISSLSocketContext* context, IMediaProvider* provider, bool weOffer)
        : peer(peer), context(context), provider(provider), weOffer(weOffer)
    {
    }

    double Run()
    {
        mux = IoMux::Create(false, 0, false);
        if (!weOffer) {
            peer->Request(R"({"op": "offer", "audio": true})");
            AiortcEvent e;
            if (!peer->Wait("sdp", &e)) return -1;
            remoteSdp = e["sdp"];
        }
        user.audio = {2};
        user.onEvent = [&](IMedia*, const std::string& e) {
            if (e == "init") Signal();
            if (e.rfind("connect ", 0) == 0) {
                if (e == "connect null") seconds = std::chrono::duration<double>(Clock::now() - start).count();
                media->Close();
            }
            if (e == "close") mux->Shutdown();
        };
        media = provider->CreateMedia(mux, &user, nullptr, ToInt(MediaType::Audio));
        media->Initialize(&udp, nullptr, context, 43000, 43499, nullptr, nullptr, nullptr, nullptr,
                          ToInt(MediaType::Audio), false, false, false, false, 0, 0, nullptr, false, nullptr, true,
                          nullptr, "127.0.0.1", nullptr, nullptr, false, false, nullptr, nullptr, nullptr);
        poll.reset(new ITimer(mux, this));
        limit.reset(new ITimer(mux, this));
        limit->Start(30000);  // a call that never connects ends here
        mux->Run();
        poll->Cancel();
        limit->Cancel();
        poll.reset();
        limit.reset();
        delete media;
        delete mux;
        return seconds;
    }

private:
    void Signal()
    {
        MediaConfig* local = user.locals.back();
        if (!weOffer) {
            peer->Request(R"({"op": "answer", "sdp": )" + AiortcPeer::Quote(MediaConfigToSdp(*local, SDP_SETUP_ACTIVE)) +
                          "}");
            Connect(SdpOtherSetup(SDP_SETUP_ACTIVE));
            return;
        }
        peer->Request(R"({"op": "offered", "sdp": )" + AiortcPeer::Quote(MediaConfigToSdp(*local, SDP_SETUP_ACTPASS)) +
                      "}");
        poll->Start(1);
    }

    void Connect(int dtlsRole)
    {
        int remoteSetup = SDP_SETUP_NONE;
        MediaConfig* remote = SdpToMediaConfig(remoteSdp, &remoteSetup);
        if (!remote) return media->Close();
        start = Clock::now();
        media->Connect(remote, weOffer ? 0 : 1, weOffer ? remoteSetup : dtlsRole);
    }

    void TimerOnTimeout(ITimer* t) override
    {
        if (t == limit.get()) return media->Close();
        peer->Poll();
        for (AiortcEvent& e : peer->seen)
            if (e["ev"] == "sdp") {
                remoteSdp = e["sdp"];
                peer->seen.clear();
                return Connect(SDP_SETUP_NONE);
            }
        poll->Start(1);
    }

    AiortcPeer* peer;
    ISSLSocketContext* context;
    IMediaProvider* provider;
    bool weOffer;
    std::string remoteSdp;
    IoMux* mux = nullptr;
    UDPSocketProvider udp;
    RecordingMediaUser user;
    IMedia* media = nullptr;
    std::unique_ptr<ITimer> poll, limit;
    Clock::time_point start;
    double seconds = -1;
};

// A fresh connection of the kept script; false when it gave none.
bool Fresh(AiortcPeer* peer)
{
    peer->Request(R"({"op": "fresh"})");
    AiortcEvent e;
    while (peer->Wait("", &e, 90000))
        if (e["ev"] == "ready") break;
    peer->seen.clear();
    return e["ev"] == "ready";
}

// range(0) calls, the offerer alternating. The time column is each call's set-up.
void SetUpSeries(benchmark::State& state)
{
    PlatformSetInterfaces({{"en0", "127.0.0.2"}});
    std::unique_ptr<IMediaProvider> provider(CreateMediaProvider());
    std::unique_ptr<ISSLSocketContext> context(GetSSLProvider()->CreateSSLSocketContext(nullptr));
    context->SetDTLS(true);
    AiortcPeer peer("127.0.0.3");
    std::vector<double> all, offering[2];
    int failed = 0;
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); i++) {
            if (!Fresh(&peer)) {
                state.SkipWithError("aiortc gave no fresh connection");
                PlatformUseRealInterfaces();
                return;
            }
            bool weOffer = i % 2 == 0;
            double s = Call(&peer, context.get(), provider.get(), weOffer).Run();
            if (s < 0) {
                failed++;
                continue;
            }
            all.push_back(s);
            offering[weOffer].push_back(s);
        }
        state.SetIterationTime(all.empty() ? 1e-9 : all.back());
    }
    PlatformUseRealInterfaces();
    if (all.empty()) {
        state.SkipWithError("no call connected");
        return;
    }
    auto put = [&](const std::string& prefix, std::vector<double> v) {
        if (v.empty()) return;
        std::sort(v.begin(), v.end());
        state.counters[prefix + "min_ms"] = 1000 * v.front();
        state.counters[prefix + "median_ms"] = 1000 * v[v.size() / 2];
        state.counters[prefix + "max_ms"] = 1000 * v.back();
        state.counters[prefix + "over_300ms"] = (double)std::count_if(v.begin(), v.end(), [](double x) { return x > 0.3; });
    };
    put("", all);
    put("we_offer_", offering[1]);
    put("aiortc_offers_", offering[0]);
    state.counters["calls"] = (double)all.size();
    state.counters["failed"] = failed;
}
BENCHMARK(SetUpSeries)->Arg(200)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// Time from Initialize to MediaConnectResult between two of our audio sessions on 127.0.0.2 and
// 127.0.0.3 (the interface stand-in reports only these; each session excludes the other's):
// ports bound, host candidates gathered, the descriptions exchanged at once, ICE checks and the
// DTLS-SRTP handshake, until both sides have their result. The DTLS contexts either carry a
// certificate made once beforehand, as the service host's do, or are bare, so that each session
// makes its own (an RSA key) inside Initialize. Each iteration runs on a fresh loop and closes
// both sessions after it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/media/session/aiortc_bench_script.h"
#include "media/session/media_provider.h"
#include "platform/interfaces/interfaces_testing.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/service/openssl_shared/ssl.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "test/media/session/media_config_copy.h"
#include "test/media/session/media_user.h"

namespace {

struct Side {
    const char* exclude;
    u8 peerIceRole;
    int peerDtlsRole;
    ISSLSocketContext* context;
    RecordingMediaUser user;
    IMedia* media = nullptr;
    MediaConfig* local = nullptr;
    bool connected = false, closed = false;
};

// One call set-up; the seconds until both results, or a negative value when one failed.
// contexts: the two sessions' DTLS contexts, made once as the service host makes its own.
double Connect(IMediaProvider* provider, ISSLSocketContext* contexts[2])
{
    IoMux* mux = IoMux::Create(false, 0, false);
    UDPSocketProvider udp;
    Side a{"127.0.0.3,127.0.0.1", 0, 1, contexts[0]}, b{"127.0.0.2,127.0.0.1", 1, 2, contexts[1]};
    Side* sides[2] = {&a, &b};
    auto start = std::chrono::steady_clock::now();
    double elapsed = -1;
    bool failed = false;
    for (Side* s : sides) {
        Side* peer = s == &a ? &b : &a;
        s->user.audio = {2};
        s->user.onEvent = [&, s, peer](IMedia*, const std::string& e) {
            if (e == "init") {
                s->local = s->user.locals.back();
                if (a.local && b.local)
                    for (Side* x : sides)
                        x->media->Connect(CopyMediaConfig((x == &a ? b : a).local), x->peerIceRole, x->peerDtlsRole);
            }
            else if (e.rfind("connect", 0) == 0) {
                s->connected = true;
                failed |= e != "connect null";
                if (peer->connected) {
                    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                    a.media->Close();
                    b.media->Close();
                }
            }
            else if (e == "close") {
                s->closed = true;
                if (peer->closed) mux->Shutdown();
            }
        };
        s->media = provider->CreateMedia(mux, &s->user, nullptr, ToInt(MediaType::Audio));
    }
    for (Side* s : sides)
        s->media->Initialize(&udp, nullptr, s->context, 49000, 49999, nullptr, nullptr, nullptr, nullptr,
                             ToInt(MediaType::Audio), false, false, false, false, 0, 0, nullptr, false, nullptr, true, nullptr,
                             s->exclude, nullptr, nullptr, false, false, nullptr, nullptr, nullptr);
    mux->Run();
    for (Side* s : sides) delete s->media;
    delete mux;
    return failed ? -1 : elapsed;
}

std::string Certificate()
{
    size_t len = 0;
    byte* p = GetSSLProvider()->CreateCertificate(nullptr, &len, 0);
    std::string pem((const char*)p, len);
    free(p);
    return pem;
}

// One call set-up with fresh contexts, made outside the timed part as the service host makes
// its own at its start: with the certificate pem, or bare (each session then makes one inside
// Initialize).
double ConnectWith(IMediaProvider* provider, const std::string& pem)
{
    ISSLSocketContext* contexts[2];
    for (ISSLSocketContext*& c : contexts) {
        c = GetSSLProvider()->CreateSSLSocketContext(nullptr);
        c->SetDTLS(true);
        if (!pem.empty()) {
            c->SetServerCertificate((const byte*)pem.data(), pem.size(), nullptr);
            c->SetClientCertificate((const byte*)pem.data(), pem.size(), nullptr);
        }
    }
    double seconds = Connect(provider, contexts);
    for (ISSLSocketContext* c : contexts) delete c;
    return seconds;
}

struct Interfaces {
    Interfaces() { PlatformSetInterfaces({{"en0", "127.0.0.2"}, {"en1", "127.0.0.3"}}); }
    ~Interfaces() { PlatformUseRealInterfaces(); }
};

void InitializeToConnected(benchmark::State& state)
{
    Interfaces interfaces;
    std::unique_ptr<IMediaProvider> provider(CreateMediaProvider());
    std::string pem = state.range(0) ? Certificate() : "";
    for (auto _ : state) {
        double seconds = ConnectWith(provider.get(), pem);
        if (seconds < 0) {
            state.SkipWithError("the sessions did not connect");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
// Argument 1: the contexts carry a certificate; 0: each session makes one.
BENCHMARK(InitializeToConnected)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

// This program started again for one cold set-up: the process's first call (the contexts with
// their certificate made first, as the service host makes them at its start); prints the seconds.
int ColdConnect()
{
    Interfaces interfaces;
    std::unique_ptr<IMediaProvider> provider(CreateMediaProvider());
    double seconds = ConnectWith(provider.get(), Certificate());
    printf("%.6f\n", seconds);
    return seconds < 0;
}

std::string self;

// Our set-up against aiortc's, both cold and both warm, alternating in one run: each iteration
// runs one cold call of ours (this program started again), aiortc's script for four rounds (its
// first is cold: a fresh Python process, imports done; the other three warm) and one warm call of
// ours in this process. Both time from the start of the set-up (our Initialize, aiortc's
// createOffer) to both sides connected, two endpoints in one process. aiortc makes a certificate
// per connection; our contexts carry theirs from the start. The time column is our warm set-up.
void SetUpAgainstAiortc(benchmark::State& state)
{
    Interfaces interfaces;
    std::unique_ptr<IMediaProvider> provider(CreateMediaProvider());
    std::string pem = Certificate();
    if (ConnectWith(provider.get(), pem) < 0) {  // warms this process up
        state.SkipWithError("the sessions did not connect");
        return;
    }
    double oursCold = 0, oursWarm = 0, aiortcCold = 0, aiortcWarm = 0;
    for (auto _ : state) {
        PeerProcess child({self, "--cold-connect"});
        std::string line;
        double cold = child.ReadLine(&line, 60000) ? atof(line.c_str()) : -1;
        AiortcEvent e = AiortcBench({"--bench", "connect", "--rounds", "4"});
        double warm = ConnectWith(provider.get(), pem);
        if (cold <= 0 || warm < 0 || !e.count("first_seconds")) {
            state.SkipWithError(cold <= 0 ? "our cold call did not connect"
                                : warm < 0 ? "our warm call did not connect"
                                           : "aiortc did not connect");
            return;
        }
        oursCold += cold;
        oursWarm += warm;
        aiortcCold += atof(e["first_seconds"].c_str());
        aiortcWarm += atof(e["later_seconds"].c_str());
        state.SetIterationTime(warm);
    }
    double n = (double)state.iterations();
    state.counters["ours_cold_ms"] = 1000 * oursCold / n;
    state.counters["aiortc_cold_ms"] = 1000 * aiortcCold / n;
    state.counters["ours_warm_ms"] = 1000 * oursWarm / n;
    state.counters["aiortc_warm_ms"] = 1000 * aiortcWarm / n;
    state.counters["cold_ratio"] = aiortcCold / oursCold;
    state.counters["warm_ratio"] = aiortcWarm / oursWarm;
}
BENCHMARK(SetUpAgainstAiortc)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && !strcmp(argv[1], "--cold-connect")) return ColdConnect();
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    self.assign(path, n > 0 ? (size_t)n : 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

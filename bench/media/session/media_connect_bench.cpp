// Time from Initialize to MediaConnectResult between two of our audio sessions on 127.0.0.2 and
// 127.0.0.3 (the interface stand-in reports only these; each session excludes the other's):
// ports bound, host candidates gathered, the descriptions exchanged at once, ICE checks and the
// DTLS-SRTP handshake, until both sides have their result. The DTLS contexts either carry a
// certificate made once beforehand, as the service host's do, or are bare, so that each session
// makes its own (an RSA key) inside Initialize. Each iteration runs on a fresh loop and closes
// both sessions after it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "media/session/media_provider.h"
#include "platform/interfaces/interfaces_testing.h"
#include "sdk/common/log/debug.h"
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
        s->media = provider->CreateMedia(mux, &s->user, nullptr, MEDIA_TYPE_AUDIO);
    }
    for (Side* s : sides)
        s->media->Initialize(&udp, nullptr, s->context, 49000, 49999, nullptr, nullptr, nullptr, nullptr,
                             MEDIA_TYPE_AUDIO, false, false, false, false, 0, 0, nullptr, false, nullptr, true, nullptr,
                             s->exclude, nullptr, nullptr, false, false, nullptr, nullptr, nullptr);
    mux->Run();
    for (Side* s : sides) delete s->media;
    delete mux;
    return failed ? -1 : elapsed;
}

void InitializeToConnected(benchmark::State& state)
{
    Debug::Instance()->SetLogging(false);
    PlatformSetInterfaces({{"en0", "127.0.0.2"}, {"en1", "127.0.0.3"}});
    std::unique_ptr<IMediaProvider> provider(CreateMediaProvider());
    std::string pem;
    size_t len = 0;
    byte* p = GetSSLProvider()->CreateCertificate(nullptr, &len, 0);
    pem.assign((const char*)p, len);
    free(p);
    for (auto _ : state) {
        // Made outside the timed part; bare ones get their certificate inside Initialize.
        state.PauseTiming();
        ISSLSocketContext* contexts[2];
        for (ISSLSocketContext*& c : contexts) {
            c = GetSSLProvider()->CreateSSLSocketContext(nullptr);
            c->SetDTLS(true);
            if (state.range(0)) {
                c->SetServerCertificate((const byte*)pem.data(), pem.size(), nullptr);
                c->SetClientCertificate((const byte*)pem.data(), pem.size(), nullptr);
            }
        }
        state.ResumeTiming();
        double seconds = Connect(provider.get(), contexts);
        for (ISSLSocketContext* c : contexts) delete c;
        if (seconds < 0) {
            state.SkipWithError("the sessions did not connect");
            break;
        }
        state.SetIterationTime(seconds);
    }
    PlatformUseRealInterfaces();
}
// Argument 1: the contexts carry a certificate; 0: each session makes one.
BENCHMARK(InitializeToConnected)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// Frames of the remote server against an instance of the in-session role with live media
// proxies of two calls, one JSON text per line, with the calls' owners acting in between: a line
// "!<c><n>..." closes, connects or creates proxies, ends or starts calls, or passes raw bytes
// through the frame reader. Whatever arrives, every frame sent is a whole JSON object of an "I"
// interface (or the ping answer), and once the remote server and every proxy have closed the
// instance ends.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/remote_services/fuzz_script.h"
#include "sdk/common/json/json.h"
#include "test/remote_services/remote_in_session_doubles.h"

namespace {

struct Session {
    explicit Session(IoMux* mux) : mux(mux)
    {
        side.Start(mux, nullptr);
        server.Deliver(R"({"inf":"StaticVirtualChannel","mt":"hublioDllConnected"})");
        for (SessionCall& c : calls) {
            instance->CreateCall(RemoteCallUser(&c));
            NewMedia(&c, 0);
            NewMedia(&c, 1);
        }
    }
    ~Session()
    {
        for (IMedia*& m : proxies) Close(&m);
        if (!side.Stop([this] { Run(); })) __builtin_trap();
    }
    void Run()
    {
        while (mux->HasQueuedCalls()) mux->RunExecs();
    }
    void NewMedia(SessionCall* c, int mediaType)
    {
        IMedia* m = instance->CreateMedia(mux, c, nullptr, mediaType);
        if (!m) return;
        m->Initialize(nullptr, nullptr, nullptr, 0, 0, "stun", nullptr, "u", "tp", mediaType, false, false, false,
                      false, 0, 0, nullptr, false, nullptr, true, nullptr, nullptr, nullptr, nullptr, false, false,
                      nullptr, nullptr, "rp");
        proxies.push_back(m);
    }
    // The owner deletes the proxy once its close has completed.
    void Close(IMedia** m)
    {
        if (*m) (*m)->Close();
        *m = nullptr;
    }
    void Act(char what, const std::string& rest)
    {
        size_t n = rest.empty() ? 0 : (u8)rest[0];
        SessionCall* call = &calls[n & 1];
        IMedia** proxy = proxies.empty() ? nullptr : &proxies[n % proxies.size()];
        switch (what) {
        case 'c':
            if (proxy) Close(proxy);
            break;
        case 'k':
            if (proxy && *proxy) {
                MediaConfig* remote = nullptr;
                if (!call->locals.empty()) {
                    remote = call->locals.back();
                    call->locals.pop_back();
                }
                (*proxy)->Connect(remote, (u8)(n & 1), (int)(n >> 1));
            }
            break;
        case 'e':
            if (proxy && *proxy) {
                (*proxy)->RtpDtmf(rest.size() > 1 ? rest[1] : '1', (u8)n);
                (*proxy)->RecordingOn(n & 1);
                (*proxy)->RewriteIceCredentials(rest.c_str(), rest.c_str());
            }
            break;
        case 'm': NewMedia(call, (int)(n % 3)); break;
        case 'd': instance->DeleteCall(RemoteCallUser(call)); break;
        case 'n': instance->CreateCall(RemoteCallUser(call)); break;
        case 'r': server.Carry(rest); break;
        }
    }
    // Every frame sent is whole and names an "I" interface, or is the ping answer.
    void Check()
    {
        const std::string ping((const char*)remoteTimerOnTimeoutText + remoteFrameHeaderSize,
                               sizeof(remoteTimerOnTimeoutText) - remoteFrameHeaderSize);
        for (std::string& text : server.TakeSent()) {
            if (text == ping) continue;
            auto json = std::make_unique<json_io>(&text[0]);
            if (!json->decode()) __builtin_trap();
            const char* inf = json->get_string(0, "inf");
            if (!inf || inf[0] != 'I') __builtin_trap();
        }
    }

    IoMux* mux;
    InSessionSide side;
    RelayRemoteServer& server = side.server;
    RemoteServices* const& instance = side.instance;
    SessionCall calls[2];
    std::vector<IMedia*> proxies;  // null once closed
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static IoMux* mux = IoMux::Create(false, 0, false);
    Session s(mux);
    RunFuzzScript(
        data, size, [&](char what, const std::string& rest) { s.Act(what, rest); },
        [&](const std::string& line) { s.server.Deliver(line); },
        [&] {
            s.Run();
            s.Check();
        });
    return 0;
}

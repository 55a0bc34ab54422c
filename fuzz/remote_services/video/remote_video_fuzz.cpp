// Messages of the "IVideoIo", "IVideoIoChannel" and "UVideoIo" interfaces against the video
// executor and proxy over live video services, one per line: the executor's behind a Citrix
// instance (relay double, media doubles) over the real video service with the simulated cameras
// and the real coders; the proxy's over a real video service of the session's role. A line
// "!<c>..." makes a side act between messages (c/d: the remote client comes or goes; n: a proxy
// channel of a new call; s: its media id is known; o/x/i: open, close or initialise the newest
// proxy channel; e: sharing video of the bytes; m: the client's piece size; f: the running
// cameras deliver a frame; r: every call's media receives the bytes as RTP; g/a: the relay goes,
// or comes back). Whatever arrives: every frame either side writes is whole and of its own
// interfaces, nothing is written past a buffer, once the client is gone no mirrored camera is
// left, and once the relay is gone every executor goes and both video services close.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/remote_services/fuzz_script.h"
#include "fuzz/remote_services/proxy_calls.h"
#include "fuzz/remote_services/rig_replies.h"
#include "media_io/media_io_settings.h"
#include "platform/av_foundation/av_foundation_testing.h"
#include "platform/main_queue/main_queue.h"
#include "remote_services/frame/remote_frame.h"
#include "remote_services/messages/remote_envelope.h"
#include "remote_services/proxies/remote_services_ivideoio.h"
#include "sdk/common/json/json.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/wire/byte_order.h"
#include "services/media/app_client_media_parts.h"

namespace {

// The remote server of the in-session role: checks each frame as the far side would read it; the
// pieces of a raw frame must add up to whole frames.
class Server : public URemoteServicesConnection {
public:
    void Send(const void* frame, size_t len) override
    {
        const byte* b = (const byte*)frame;
        if (rawLeft) {
            if (len > rawLeft) __builtin_trap();
            rawLeft -= len;
            return;
        }
        if (len < remoteFrameHeaderSize) __builtin_trap();
        size_t whole = remoteFrameHeaderSize + GetBe32(b);
        if (b[4] == REMOTE_FRAME_BINARY) {
            if (whole < remoteFrameBinaryHeaderSize || len > whole || GetBe16(b + 5) != 1 || GetBe16(b + 7) != 0)
                __builtin_trap();
            rawLeft = whole - len;
            return;
        }
        if (whole != len || b[4] != REMOTE_FRAME_JSON) __builtin_trap();
        std::string text((const char*)frame + remoteFrameHeaderSize, len - remoteFrameHeaderSize);
        auto json = std::make_unique<json_io>(&text[0]);
        RemoteEnvelope e;
        if (!RemoteEnvelopeRead(json.get(), &e) || !e.inf || e.inf[0] != 'I' || !e.mt) __builtin_trap();
    }
    size_t rawLeft = 0;
};

class Owner : public UVideoIo {
public:
    void CloseVideoIoComplete() override { closed++; }
    int closed = 0;
};

class Log : public IInstanceLog {
public:
    const char* GetAppName() override { return "video"; }
    const char* GetAppDomain() override { return ""; }
};

struct Sides {
    explicit Sides(IoMux* mux) : mux(mux)
    {
        sessionSettings.remoteDevices = 1;
        plugIn = AppClientMediaParts().CreateVideoIo(mux, &log, &plugInSettings);
        plugIn->Initialize(&owner, nullptr, nullptr);
        session = AppClientMediaParts().CreateVideoIo(mux, &log, &sessionSettings);
        session->Initialize(&owner, nullptr, nullptr);
        proxy = std::make_unique<RemoteServicesIVideoIo>(mux, session, &calls, nullptr);
        proxy->Initialize(&owner, nullptr, nullptr);
        session->SetRemoteMediaAppSharing(proxy.get());
        RemoteMediaResources resources = {mux, &rig.sockets, &rig.sockets, &rig.sockets, &rig.mediaProvider,
                                          &rig.socketContext};
        executors = std::make_unique<RemoteServicesExecutors>(resources, &rig.audioIo, &rig.ringerIo, plugIn);
        rig.Start(mux, "/nonexistent/windows", "/", executors.get());
        if (!rig.relay) __builtin_trap();
    }
    void Run()
    {
        for (int i = 0; i < 4; i++) {
            PlatformMainQueueDrain();
            rig.Run();
        }
    }
    void Message(const std::string& line)
    {
        std::string text = line;
        auto json = std::make_unique<json_io>(&text[0]);
        RemoteEnvelope e;
        if (RemoteEnvelopeRead(json.get(), &e) && e.mt && e.iface == RemoteInterface::UVideoIo) {
            proxy->Message(e.mt, json.get(), e.root);
            return;
        }
        // Everything else goes to the plug-in, as the relay would carry it.
        if (rig.relay) rig.Recv(line);
    }
    void Act(char what, const std::string& rest)
    {
        switch (what) {
        case 'c': proxy->RemoteClientConnected(&server); break;
        case 'd': proxy->RemoteClientDisconnected(); break;
        case 'n':
            users.push_back(std::make_unique<FuzzCallUser>());
            calls.calls[users.back().get()] = (int)users.size();
            channels.emplace_back(proxy->CreateChannel(users.back().get()));
            break;
        case 's':
            if (users.empty()) break;
            calls.mediaIds[users.back().get()] = 1;
            proxy->SetUMediaIoChannel(users.back().get(), 1);
            break;
        case 'o':
            if (!channels.empty()) channels.back()->Open();
            break;
        case 'x':
            if (!channels.empty()) channels.back()->Close();
            break;
        case 'i':
            if (!channels.empty())
                channels.back()->Initialize(nullptr, rest.c_str(), rest.empty() ? 0 : (u8)rest[0], rest.size(), true);
            break;
        case 'e': proxy->EncodeResult(nullptr, rest.data(), (int)rest.size(), 90000, 33); break;
        case 'm': proxy->RemoteClientMtu(atoi(rest.c_str())); break;
        case 'f': SimulatedCamerasStep(); break;
        case 'r':
            for (FakeMedia* m : rig.mediaProvider.made)
                if (m) m->user->MediaRtpRecvResult(m, (const byte*)rest.data(), (int)rest.size(), 3000, 1, true);
            break;
        case 'g': rig.Recv(R"({"inf":"StaticVirtualChannel","mt":"hublioServerDisconnected"})"); break;
        case 'a': rig.Recv(R"({"inf":"StaticVirtualChannel","mt":"hublioServerConnected"})"); break;
        }
    }

    IoMux* mux;
    Log log;
    MediaIoSettings plugInSettings, sessionSettings;
    Owner owner;
    IVideoIo* plugIn = nullptr;
    IVideoIo* session = nullptr;
    FuzzCalls calls;
    Server server;
    std::unique_ptr<RemoteServicesIVideoIo> proxy;
    std::vector<std::unique_ptr<FuzzCallUser>> users;
    std::vector<std::unique_ptr<IVideoIoChannel>> channels;
    RemoteExecutorRig rig;
    std::unique_ptr<RemoteServicesExecutors> executors;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static IoMux* mux = IoMux::Create(false, 0, false);
    SimulatedCamerasReset();
    SimulatedCamerasSetPaced(false);
    {
        Sides s(mux);
        unsigned lines = 0;
        RunFuzzScript(
            data, size, [&](char what, const std::string& rest) { s.Act(what, rest); },
            [&](const std::string& line) {
                // A bounded run per input.
                if (++lines <= 64) s.Message(line);
            },
            [&] {
                s.Run();
                CheckReplies(&s.rig);
            });
        // The client goes: no camera of it is left in the session's service.
        s.proxy->RemoteClientDisconnected();
        if (s.proxy->Devices().Devices().first) __builtin_trap();
        s.proxy->Close();
        // The relay goes: every executor ends, and the plug-in's service can close.
        if (!s.rig.Stop()) __builtin_trap();
        s.plugIn->Close();
        s.session->Close();
        for (int i = 0; i < 200 && s.owner.closed < 3; i++) s.Run();
        if (s.owner.closed != 3) __builtin_trap();
        s.session->SetRemoteMediaAppSharing(nullptr);
        s.proxy.reset();
        s.channels.clear();
        delete s.plugIn;
        delete s.session;
    }
    SimulatedCamerasSetPaced(true);
    return 0;
}

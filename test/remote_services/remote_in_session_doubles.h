#pragma once
// Doubles of the in-session role: a remote server that carries an instance's frames over a link
// to the plug-in side (the "citrix" socket, or the relay double's socket) or only keeps them,
// and hands the frames coming back, cut by the link's own frame reader, to its user; and the
// owner of a call in the session, which records what its media proxies report.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "remote_services/frame/remote_frame.h"
#include "remote_services/frame/remote_frame_reader.h"
#include "remote_services/host/remote_server.h"
#include "remote_services/host/remote_services.h"
#include "remote_services/host/remote_services_service.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/wire/byte_order.h"
#include "test/media/session/media_user.h"
#include "test/remote_services/call/call_link.h"
#include "test/remote_services/remote_executor_doubles.h"
#include "test/sdk/common/http/http_fake_socket.h"

// The relay double's socket of a plug-in side as the session's way to it.
class FakeSocketLink final : public ICallLink {
public:
    explicit FakeSocketLink(FakeSocket* socket) : socket(socket) {}
    void Send(const void* frame, size_t len) override { socket->Feed(std::string((const char*)frame, len)); }
    void Receive(std::string* held) override
    {
        held->append(socket->sent);
        socket->sent.clear();
    }
    FakeSocket* socket;
};

class RelayRemoteServer : public IRemoteServer, public URemoteFrameReader, public UIoExec {
public:
    RelayRemoteServer(IoMux* mux, Recorder* r) : mux(mux), r(r) {}

    // Frames go over link from here on; without one they are only kept in sent.
    void Attach(ICallLink* way) { link = way; }

    void Send(const void* frame, size_t len) override
    {
        std::string bytes((const char*)frame, len);
        sent.push_back(bytes);
        if (link) link->Send(bytes.data(), bytes.size());
    }
    void Close() override
    {
        r->Add("server Close");
        mux->PostExec(this, nullptr);
    }
    void SetUser(URemoteServer* u) override { user = u; }
    void RemoteClientConnected(bool connected) override
    {
        r->Add(std::string("server client ") + (connected ? "connected" : "disconnected"));
    }

    // Hands the user every whole frame that has come over the link since the last call.
    void Pump()
    {
        std::string bytes;
        link->Receive(&bytes);
        Carry(bytes);
    }
    // Bytes as the client's side sends them, cut into frames for the user.
    void Carry(const std::string& bytes)
    {
        for (size_t at = 0; at < bytes.size();) {
            size_t n = std::min(reader.FreeSize(), bytes.size() - at);
            memcpy(reader.Free(), bytes.data() + at, n);
            at += n;
            if (!reader.Received(n, this)) {
                r->Add("server link dropped");
                return;
            }
        }
    }
    // One JSON text in a frame of its own.
    void Deliver(const std::string& json)
    {
        std::string frame(remoteFrameHeaderSize, '\0');
        PutBe32((byte*)&frame[0], (u32)json.size());
        Carry(frame + json);
    }
    // The bodies of the frames sent since the last call.
    std::vector<std::string> TakeSent()
    {
        std::vector<std::string> bodies;
        for (const std::string& f : sent) bodies.push_back(f.substr(remoteFrameHeaderSize));
        sent.clear();
        return bodies;
    }

    void RemoteFrameReceived(u8 type, byte* frame, size_t size) override
    {
        if (type == REMOTE_FRAME_BINARY) user->RecvRaw(frame, size);
        if (type != REMOTE_FRAME_JSON) return;
        std::string text((const char*)frame + remoteFrameHeaderSize, size - remoteFrameHeaderSize);
        user->Recv(&text[0], text.size() + 1);
    }
    void IoExec(void*) override { user->RemoteServerClosed(); }

    IoMux* mux;
    Recorder* r;
    URemoteServer* user = nullptr;
    ICallLink* link = nullptr;
    RemoteFrameReader reader;
    std::vector<std::string> sent;
};

// The owner of a call: the UMedia user of its media proxies. It deletes a proxy once its close
// has completed, as a user does.
class SessionCall : public RecordingMediaUser {
public:
    void MediaEventReceived(IMedia*, unsigned type, void* data) override
    {
        std::string e = "event " + std::to_string(type);
        if (data && type == CHANNEL_MEDIA_ERROR) {
            const MediaChannelError* m = (const MediaChannelError*)data;
            e += " code=" + std::to_string(m->code) + " src=" + Text(m->src);
        }
        if (data) e += " " + TakeMediaEvent(type, data);
        events.push_back(e);
    }
    void MediaCloseComplete(IMedia* media) override
    {
        RecordingMediaUser::MediaCloseComplete(media);
        delete media;
    }
    void RecordingStopped(IMedia*, const char* error) override { events.push_back("recording stopped " + Text(error)); }
    void RecordingStarted(IMedia*) override { events.push_back("recording started"); }

    std::vector<std::string> Take()
    {
        std::vector<std::string> e;
        e.swap(events);
        return e;
    }
};

// The session's side of the link: an instance of the in-session role (the local instance of a
// service of its own) with the remote server above as its link.
struct InSessionSide {
    // made: the session's executors and device proxies, else the doubles below (no proxies).
    void Start(IoMux* mux, ICallLink* link, IRemoteServicesExecutors* made = nullptr)
    {
        server.mux = mux;
        server.Attach(link);
        service = new RemoteServicesService(mux, &sockets, &args, made ? made : &executors, &launcher,
                                            "/nonexistent/windows", "/nonexistent/citrix");
        StartInstances(service);
        instance = service->localInstance;
        instance->SetRemoteServer(&server);
    }
    // Stops both instances (a loop's shutdown may have stopped them already), run running the
    // loop meanwhile; false when the in-session instance did not end.
    bool Stop(const std::function<void()>& run)
    {
        if (service->localInstance) service->localInstance->Stop();
        if (service->citrixInstance) service->citrixInstance->Stop();
        run();
        bool ended = service->localInstance == nullptr;
        delete service;
        service = nullptr;
        return ended;
    }
    std::vector<std::string> Take() { return executors.r.Take(); }

    FakeSocketProvider sockets;
    FakeExecutors executors;
    AppServiceArgs args;
    FakeLauncher launcher{&executors.r};
    RelayRemoteServer server{nullptr, &executors.r};
    RemoteServicesService* service = nullptr;
    RemoteServices* instance = nullptr;
};

inline bool HasEvent(const std::vector<std::string>& events, const std::string& part)
{
    return std::any_of(events.begin(), events.end(),
                       [&](const std::string& e) { return e.find(part) != std::string::npos; });
}

#pragma once
// The application's executors over doubles of the local services, behind a Citrix instance that
// has connected to a relay double: the caller writes the relay's frames and reads the frames the
// executors send back. Shared by the executor tests and their fuzz target.
#include <memory>
#include <string>
#include <vector>

#include "remote_services/frame/remote_frame.h"
#include "remote_services/host/remote_services.h"
#include "remote_services/host/remote_services_executors.h"
#include "remote_services/host/remote_services_service.h"
#include "sdk/common/wire/byte_order.h"
#include "test/remote_services/remote_executor_doubles.h"
#include "test/remote_services/remote_video_doubles.h"
#include "test/sdk/common/http/http_fake_socket.h"

using Events = std::vector<std::string>;

// The application's executors over doubles of the local services; every call to the doubles is
// one line in r.
struct RemoteExecutorServices {
    RemoteServicesExecutors* Make(IoMux* mux)
    {
        RemoteMediaResources resources = {mux, &sockets, &sockets, &sockets, &mediaProvider, &socketContext};
        executors = std::make_unique<RemoteServicesExecutors>(resources, &audioIo, &ringerIo, &videoIo);
        return executors.get();
    }

    Recorder r;
    FakeSocketProvider sockets;
    ISocketContext socketContext;
    FakeMediaProvider mediaProvider{&r};
    FakeAudioIo audioIo{&r};
    FakeRingerIo ringerIo{&r};
    FakeVideoIo videoIo{&r};
    std::unique_ptr<RemoteServicesExecutors> executors;
};

class RemoteExecutorRig : public RemoteExecutorServices {
public:
    // Something must exist at citrixPath, so that the instance connects instead of binding. The
    // session side announces itself.
    // made: executors over other services than the doubles.
    void Start(IoMux* mux, const std::string& windowsPath, const std::string& citrixPath,
               IRemoteServicesExecutors* made = nullptr)
    {
        loop = mux;
        service = new RemoteServicesService(mux, &sockets, &serviceArgs, made ? made : Make(mux), &launcher,
                                            windowsPath.c_str(), citrixPath.c_str());
        StartInstances(service);
        citrix = service->citrixInstance;
        citrix->StartService();
        Run();
        relay = sockets.last;
        if (relay) Recv(R"({"inf":"StaticVirtualChannel","mt":"hublioServerConnected"})");
    }
    // Stops both instances (media and video channels whose close is open complete it) and
    // deletes the service;
    // false when the Citrix instance did not end.
    bool Stop()
    {
        citrix->Stop();
        Run();
        for (FakeMedia* m : mediaProvider.made)
            if (m && m->closed) m->user->MediaCloseComplete(m);
        videoIo.CompleteCloses();
        Run();
        bool ended = service->citrixInstance == nullptr;
        service->localInstance->Stop();
        Run();
        delete service;
        service = nullptr;
        return ended;
    }
    // Runs the loop's posted calls until none is left, as loop passes do.
    void Run()
    {
        while (loop->HasQueuedCalls()) loop->RunExecs();
    }
    // One JSON frame from the relay, and what it sets off.
    void Recv(const std::string& json)
    {
        std::string frame(remoteFrameHeaderSize, '\0');
        PutBe32((byte*)&frame[0], (u32)json.size());
        relay->Feed(frame + json);
        Run();
    }
    // The bodies of the whole frames sent to the relay since the last call; *cut when bytes of
    // a frame were left over.
    Events Replies(bool* cut)
    {
        Events out;
        const std::string& s = relay->sent;
        size_t at = 0;
        while (s.size() - at >= remoteFrameHeaderSize) {
            u32 len = GetBe32((const byte*)s.data() + at);
            if (s.size() - at - remoteFrameHeaderSize < len) break;
            out.push_back(s[at + 4] == REMOTE_FRAME_JSON ? s.substr(at + remoteFrameHeaderSize, len)
                                                         : "type " + std::to_string((int)s[at + 4]));
            at += remoteFrameHeaderSize + len;
        }
        *cut = at != s.size();
        relay->sent.clear();
        return out;
    }
    Events Take() { return r.Take(); }

    IoMux* loop = nullptr;
    AppServiceArgs serviceArgs;
    FakeLauncher launcher{&r};
    RemoteServicesService* service = nullptr;
    RemoteServices* citrix = nullptr;
    FakeSocket* relay = nullptr;
};

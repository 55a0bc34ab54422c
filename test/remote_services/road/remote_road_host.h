#pragma once
// The remote-services road in one process: the test plays the client inside the session on the
// real "citrix" Unix-domain socket, and the Citrix instance carries its messages out with the
// application's executors over real media sessions on 127.0.0.2 (the far peer has 127.0.0.3).
// The fixtures built on it give the executors the audio and ringer services: doubles, or the
// real ones on the simulated devices.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "media/session/media_provider.h"
#include "platform/interfaces/interfaces_testing.h"
#include "remote_services/host/remote_services_executors.h"
#include "sdk/common/service/openssl_shared/ssl.h"
#include "sdk/common/socket/tcpsocket_provider.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "sdk/common/socket/udsocket_provider.h"
#include "test/remote_services/call/call_harness.h"
#include "test/remote_services/call/session_client.h"
#include "test/remote_services/remote_host_fixture.h"
#include "test/sdk/common/socket/socket_test_util.h"

class RemoteRoadHost : public RemoteHostTest {
protected:
    void SetUp() override
    {
        RemoteHostTest::SetUp();
        PlatformSetInterfaces({{"en0", "127.0.0.2"}, {"en1", "127.0.0.3"}});
        provider.reset(CreateMediaProvider());
        context->SetDTLS(true);
    }
    void TearDown() override
    {
        StopHost();
        RemoteHostTest::TearDown();
    }
    void StopHost()
    {
        PlatformUseRealInterfaces();
        // The loop's shutdown at the end of the script may have stopped it already.
        if (service->localInstance) service->localInstance->Stop();
        delete service;
        service = nullptr;
    }

    // The service host with the executors over these device services (null: none).
    void StartHost(IAudioIo* audioIo, IRingerIo* ringerIo)
    {
        RemoteMediaResources resources = {mux, &tcp, nullptr, &udp, provider.get(), context.get()};
        executors = std::make_unique<RemoteServicesExecutors>(resources, audioIo, ringerIo);
        MakeService(&uds, executors.get(), &r);
    }

    // The first steps of every road test: the instance listens, the client connects, is
    // admitted and announces the session side, then whatever more.
    SocketScript& Admit(SocketScript& script, std::function<void()> more)
    {
        return script.Then([this] { citrix->StartService(); })
            .When([this] { return citrix->MainState() == MainSocketState::Listening; },
                  [this] { ASSERT_TRUE(client.Connect(path)); })
            .When([this] { return call.Find("hublioDllConnected") >= 0; },
                  [this, more] {
                      call.Announce();
                      if (more) more();
                  });
    }

    Recorder r;
    UDSocketProvider uds;
    UDPSocketProvider udp;
    TCPSocketProvider tcp;
    std::unique_ptr<IMediaProvider> provider;
    std::unique_ptr<ISSLSocketContext> context{GetSSLProvider()->CreateSSLSocketContext(nullptr)};
    std::unique_ptr<RemoteServicesExecutors> executors;
    // The in-session client on its end of the "citrix" socket.
    SessionClient client;
    CallHarness call{&client};
};

#pragma once
// The remote-services road in one process: the test plays the client inside the session on the
// real "citrix" Unix-domain socket, and the Citrix instance carries its messages out with the
// application's executors over real media sessions on 127.0.0.2 (the far peer has 127.0.0.3).
// The audio and ringer services are doubles.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/session/media_provider.h"
#include "platform/interfaces/interfaces_testing.h"
#include "remote_services/remote_media_description.h"
#include "remote_services/remote_message.h"
#include "remote_services/remote_services_executors.h"
#include "sdk/common/json/json.h"
#include "sdk/common/service/openssl_shared/ssl.h"
#include "sdk/common/socket/tcpsocket_provider.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "sdk/common/socket/udsocket_provider.h"
#include "sdk/common/wire/byte_order.h"
#include "test/media/session/media_user.h"
#include "test/remote_services/remote_executor_doubles.h"
#include "test/remote_services/remote_host_fixture.h"
#include "test/remote_services/call/call_harness.h"
#include "test/remote_services/call/session_client.h"
#include "test/sdk/common/socket/socket_test_util.h"

class RemoteRoadTest : public RemoteHostTest {
protected:
    void SetUp() override
    {
        RemoteHostTest::SetUp();
        PlatformSetInterfaces({{"en0", "127.0.0.2"}, {"en1", "127.0.0.3"}});
        provider.reset(CreateMediaProvider());
        context->SetDTLS(true);
        peerContext->SetDTLS(true);
        RemoteMediaResources resources = {mux, &tcp, nullptr, &udp, provider.get(), context.get()};
        executors = std::make_unique<RemoteServicesExecutors>(resources, &audioIo, &ringerIo);
        MakeService(&uds, executors.get(), &r);
    }
    void TearDown() override
    {
        PlatformUseRealInterfaces();
        // The loop's shutdown at the end of the script may have stopped it already.
        if (service->localInstance) service->localInstance->Stop();
        delete service;
        RemoteHostTest::TearDown();
    }

    // The first steps of a call: the instance listens, the client connects and is admitted, and
    // starts the call with its audio channel of coder, then whatever more.
    SocketScript& StartCall(SocketScript& script, int coder, std::function<void()> more)
    {
        return script.Then([this] { citrix->StartService(); })
            .When([this] { return citrix->MainState() == MainSocketState::Listening; },
                  [this] { ASSERT_TRUE(client.Connect(path)); })
            .When([this] { return call.Find("hublioDllConnected") >= 0; },
                  [this, coder, more] {
                      call.Announce();
                      call.StartCall(coder, "127.0.0.3,127.0.0.1");
                      if (more) more();
                  });
    }

    // The peer has the other address; the executor's media is told to leave it alone.
    void StartPeer()
    {
        peer = provider->CreateMedia(mux, &peerUser, nullptr, 0);
        peer->Initialize(&udp, &tcp, peerContext.get(), 43000, 43999, nullptr, nullptr, nullptr, nullptr, 0, false,
                         false, false, false, 0, 0, nullptr, false, nullptr, true, nullptr, "127.0.0.2,127.0.0.1",
                         nullptr, nullptr, false, false, nullptr, nullptr, nullptr);
    }
    // The client hands the peer's description to the executor, and the executor's to the peer.
    void ExchangeDescriptions()
    {
        std::string text = call.messages[(size_t)call.Find("MediaInitializeComplete")];
        auto json = std::make_unique<json_io>(&text[0]);
        ASSERT_TRUE(json->decode());
        bool noCandidates = false;
        MediaConfig* local = RemoteReadChannels(json.get(), json->get_object(0, "channels"), 0, true, &noCandidates);
        ASSERT_NE(local->ice, nullptr) << text;
        EXPECT_EQ(local->ice->count, 1) << text;
        peer->Connect(local, 0, 1);
        RemoteMessage connect("IMedia", "Connect");
        connect.Int(connect.Root(), "id", 0);
        connect.Int(connect.Root(), "callId", 1);
        RemoteWriteChannels(&connect, connect.Root(), peerUser.locals.back(), 0, false, nullptr, 0);
        connect.Bool(connect.Root(), "iceRemoteRole", true);
        connect.Int(connect.Root(), "remoteDtlsRole", 2);
        connect.Send(&client, nullptr, 0, "Connect");
    }
    // count packets each way between the peer and the call's channel.
    void SendRtp(int count)
    {
        byte packet[160];
        for (int i = 0; i < count; i++) {
            memset(packet, i, sizeof(packet));
            peer->RtpSend(packet, sizeof(packet), (u32)(160 * i), 0, 0, false);
            audioIo.lastChannel->user->MediaIoRtpSend(packet, sizeof(packet), (u32)(160 * i), 0, false);
        }
    }
    size_t ChannelPackets()
    {
        size_t n = 0;
        for (const std::string& e : r.events)
            if (e.rfind("channel RtpRecv 160", 0) == 0) n++;
        return n;
    }

    Recorder r;
    UDSocketProvider uds;
    UDPSocketProvider udp;
    TCPSocketProvider tcp;
    std::unique_ptr<IMediaProvider> provider;
    std::unique_ptr<ISSLSocketContext> context{GetSSLProvider()->CreateSSLSocketContext(nullptr)};
    std::unique_ptr<ISSLSocketContext> peerContext{GetSSLProvider()->CreateSSLSocketContext(nullptr)};
    FakeAudioIo audioIo{&r};
    FakeRingerIo ringerIo{&r};
    std::unique_ptr<RemoteServicesExecutors> executors;
    SessionClient client;
    CallHarness call{&client};
    RecordingMediaUser peerUser;
    IMedia* peer = nullptr;
};


// The in-session role of an instance: calls and media proxies announced through the remote
// server, and the remote server's frames, which drive the proxies and follow the remote client.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "remote_services/frame/remote_frame.h"
#include "remote_services/host/remote_services.h"
#include "remote_services/host/remote_services_service.h"
#include "test/remote_services/remote_host_fixture.h"
#include "test/remote_services/remote_in_session_doubles.h"
#include "test/sdk/common/logged_lines.h"

namespace {

using Events = std::vector<std::string>;

class RemoteInSessionTest : public RemoteHostTest {
protected:
    void SetUp() override
    {
        RemoteHostTest::SetUp();
        MakeService(&sockets, &executors, &executors.r);
        instance = service->localInstance;
        instance->SetRemoteServicesUser(&user);
        server.mux = mux;
    }
    void TearDown() override
    {
        if (service->localInstance) instance->Stop();
        citrix->Stop();
        Run();
        EXPECT_EQ(service->localInstance, nullptr) << "the instance has stopped";
        delete service;
        RemoteHostTest::TearDown();
    }
    void Run()
    {
        while (mux->HasQueuedCalls()) mux->RunExecs();
    }
    void Serve()
    {
        instance->SetRemoteServer(&server);
        server.Deliver(R"({"inf":"StaticVirtualChannel","mt":"hublioDllConnected"})");
        executors.r.Take();
    }
    const void* Call(const SessionCall& c) { return RemoteCallUser(&c); }

    FakeSocketProvider sockets;
    FakeExecutors executors;
    FakeUser user{&executors.r};
    RelayRemoteServer server{nullptr, &executors.r};
    RemoteServices* instance = nullptr;
    SessionCall a, b, c;
};

TEST_F(RemoteInSessionTest, CallsTakeTheNextIdUntilNoneIsLeft)
{
    // Without a remote server there is no call and no media.
    instance->CreateCall(Call(a));
    EXPECT_EQ(instance->GetCallId(Call(a)), -1);
    EXPECT_EQ(instance->CreateMedia(mux, &a, nullptr, 0), nullptr);
    EXPECT_FALSE(instance->HasRemoteServer());
    Serve();
    EXPECT_TRUE(instance->HasRemoteServer());
    instance->CreateCall(Call(a));
    instance->CreateCall(Call(b));
    instance->DeleteCall(Call(a));
    // A call is left: the counter goes on.
    instance->CreateCall(Call(c));
    instance->DeleteCall(Call(a));
    EXPECT_EQ(instance->GetCallId(Call(b)), 1);
    EXPECT_EQ(instance->GetCallId(Call(c)), 2);
    instance->DeleteCall(Call(b));
    instance->DeleteCall(Call(c));
    instance->CreateCall(Call(a));
    EXPECT_EQ(server.TakeSent(), Events({R"({"inf":"ISignalingRemote","mt":"CreateCall","callId":0})",
                                         R"({"inf":"ISignalingRemote","mt":"CreateCall","callId":1})",
                                         R"({"inf":"ISignalingRemote","mt":"DeleteCall","callId":0})",
                                         R"({"inf":"ISignalingRemote","mt":"CreateCall","callId":2})",
                                         R"({"inf":"ISignalingRemote","mt":"DeleteCall","callId":1})",
                                         R"({"inf":"ISignalingRemote","mt":"DeleteCall","callId":2})",
                                         R"({"inf":"ISignalingRemote","mt":"CreateCall","callId":0})"}));
    instance->DeleteCall(Call(a));
}

TEST_F(RemoteInSessionTest, MediaProxiesBelongToTheirCall)
{
    Serve();
    instance->CreateCall(Call(a));
    instance->CreateCall(Call(b));
    server.TakeSent();
    {
        LoggedLines lines;
        instance->logFlags = remoteServicesLogFlag;
        EXPECT_EQ(instance->CreateMedia(mux, &c, nullptr, 0), nullptr);
        instance->logFlags = 0;
        Events logged = lines.Take();
        EXPECT_NE(std::find_if(logged.begin(), logged.end(),
                               [](const std::string& l) {
                                   return l.find("CreateMedia no call found for this user!") != std::string::npos;
                               }),
                  logged.end());
    }
    IMedia* audio = instance->CreateMedia(mux, &b, nullptr, 0);
    IMedia* video = instance->CreateMedia(mux, &b, nullptr, 2);
    ASSERT_NE(audio, nullptr);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(server.TakeSent(),
              Events({R"({"inf":"IMedia","mt":"CreateMedia","id":0,"callId":1,"mediaType":0})",
                      R"({"inf":"IMedia","mt":"CreateMedia","id":1,"callId":1,"mediaType":2})"}));
    // A media proxy has its type once initialised.
    EXPECT_EQ(instance->GetMediaId(Call(b), 2), -1);
    video->Initialize(nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 2, false, false, false,
                      false, 0, 0, nullptr, false, nullptr, false, nullptr, nullptr, nullptr, nullptr, false, false,
                      nullptr, nullptr, nullptr);
    EXPECT_EQ(instance->GetMediaId(Call(b), 2), 1);
    EXPECT_EQ(instance->GetMediaId(Call(a), 2), -1);
    // The client's messages reach the proxy of their (id, callId) only.
    server.Deliver(R"({"inf":"UMedia","mt":"RecordingStarted","id":1,"callId":1})");
    server.Deliver(R"({"inf":"UMedia","mt":"RecordingStarted","id":1,"callId":0})");
    server.Deliver(R"({"inf":"UMedia","mt":"RecordingStarted","id":1})");
    EXPECT_EQ(b.Take(), Events({"recording started"}));
    server.TakeSent();
    // The client's largest piece reaches every media proxy.
    server.Deliver(R"({"inf":"StaticVirtualChannel","mt":"MTU","value":1200})");
    server.Deliver(R"({"inf":"StaticVirtualChannel","mt":"MTU"})");
    EXPECT_EQ(static_cast<RemoteServicesIMedia*>(audio)->PieceSize(), 1200);
    EXPECT_EQ(static_cast<RemoteServicesIMedia*>(video)->PieceSize(), 1200);
    audio->Close();
    video->Close();
    Run();
    EXPECT_EQ(b.Take(), Events({"close", "close"}));
    instance->DeleteCall(Call(a));
    instance->DeleteCall(Call(b));
}

TEST_F(RemoteInSessionTest, RemoteServerFramesFollowTheClient)
{
    Serve();
    struct Case {
        const char* text;
        Events want;
        bool connected;
    } cases[] = {
        {R"({"inf":"StaticVirtualChannel","mt":"hublioDllDisconnected"})",
         {"user client disconnected", "server client disconnected"}, false},
        {R"({"inf":"StaticVirtualChannel","mt":"hublioDllConnected"})",
         {"user client connected", "server client connected"}, true},
        {R"({"inf":"StaticVirtualChannel","mt":"Unknown"})", {}, true},
        {R"({"inf":"StaticVirtualChannel"})", {}, true},
        {R"({"mt":"hublioDllDisconnected"})", {}, true},
        {R"({"inf":"StaticVirtualChannel","mt":"hublioDllDisconnected")", {}, true},
        {R"({"inf":"UVideoIo","mt":"DeviceAdded"})", {}, true},
        {R"({"inf":"IMedia","mt":"CreateMedia","id":0,"callId":0})", {}, true},
        {R"({"inf":"StaticVirtualChannel","mt":"ClosePlugin"})",
         {"user server disconnected", "audio disconnected", "video disconnected", "ringer disconnected",
          "launcher shutdown"},
         true},
    };
    for (const Case& k : cases) {
        server.Deliver(k.text);
        Run();
        EXPECT_EQ(executors.r.Take(), k.want) << k.text;
        EXPECT_EQ(instance->RemoteClientIsConnected(), k.connected) << k.text;
    }
    EXPECT_EQ(server.TakeSent(), Events{});
    // The relay's ping through the session is answered with the session side's 21 bytes.
    server.Deliver(R"({"inf":"StaticVirtualChannel","mt":"TimerOnTimeout"})");
    ASSERT_EQ(server.sent.size(), 1u);
    EXPECT_EQ(server.sent[0], std::string((const char*)remoteTimerOnTimeoutText, sizeof(remoteTimerOnTimeoutText)));
    server.sent.clear();
}

TEST_F(RemoteInSessionTest, StopWaitsForTheRemoteServerAndTheMediaProxies)
{
    Serve();
    instance->CreateCall(Call(a));
    IMedia* media = instance->CreateMedia(mux, &a, nullptr, 0);
    ASSERT_NE(media, nullptr);
    instance->Stop();
    EXPECT_EQ(executors.r.Take(), Events({"server Close"}));
    Run();
    EXPECT_FALSE(instance->HasRemoteServer());
    EXPECT_NE(service->localInstance, nullptr) << "a media proxy is left";
    // Its close completes from a later loop pass, never inside Close.
    media->Close();
    EXPECT_EQ(a.Take(), Events{});
    Run();
    EXPECT_EQ(a.Take(), Events({"close"}));
    EXPECT_EQ(service->localInstance, nullptr);
    instance = nullptr;
}

}  // namespace

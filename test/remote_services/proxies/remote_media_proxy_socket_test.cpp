// The media proxy of the in-session role over the real "citrix" socket: the session's remote
// server is a client of the Citrix instance's socket, which carries a call to the application's
// media executor over a media double; the plug-in's stop reaches the session as the client's
// departure.
#include <gtest/gtest.h>

#include "sdk/common/socket/udsocket_provider.h"
#include "test/remote_services/call/session_client.h"
#include "test/remote_services/remote_executor_rig.h"
#include "test/remote_services/remote_host_fixture.h"
#include "test/remote_services/remote_in_session_doubles.h"
#include "test/remote_services/remote_local_description.h"
#include "test/sdk/common/socket/socket_test_util.h"

namespace {

using Events = std::vector<std::string>;

class RemoteMediaProxySocketTest : public RemoteHostTest {
protected:
    void SetUp() override
    {
        RemoteHostTest::SetUp();
        MakeService(&uds, plugin.Make(mux), &r);
        session.Start(mux, &client);
    }
    void TearDown() override
    {
        EXPECT_TRUE(session.Stop([this] {
            while (mux->HasQueuedCalls()) mux->RunExecs();
        }));
        if (service->localInstance) service->localInstance->Stop();
        delete service;
        RemoteHostTest::TearDown();
    }
    // Whatever the plug-in has sent reaches the session first.
    bool Carried(const std::function<bool()>& done)
    {
        session.server.Pump();
        return done();
    }
    FakeMedia* Media(size_t n) { return plugin.mediaProvider.made.at(n - 1); }

    RemoteExecutorServices plugin;
    Recorder& r = plugin.r;
    UDSocketProvider uds;
    SessionClient client;
    InSessionSide session;
    SessionCall call;
    IMedia* media = nullptr;
};

TEST_F(RemoteMediaProxySocketTest, ACallOverTheCitrixSocket)
{
    SocketScript script(mux, 20);
    script.Then([this] { citrix->StartService(); })
        .When([this] { return citrix->MainState() == MainSocketState::Listening; },
              [this] { ASSERT_TRUE(client.Connect(path)); })
        .When([this] { return Carried([this] { return session.instance->RemoteClientIsConnected(); }); },
              [this] {
                  session.instance->CreateCall(RemoteCallUser(&call));
                  media = session.instance->CreateMedia(mux, &call, nullptr, 0);
                  ASSERT_NE(media, nullptr);
                  media->Initialize(nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, "tp", 0, false, false,
                                    false, false, 0, 0, nullptr, false, nullptr, true, nullptr, nullptr, nullptr,
                                    nullptr, false, false, nullptr, nullptr, nullptr);
              })
        .When([this] { return HasEvent(r.events, "media1 Initialize"); },
              [this] { Media(1)->user->MediaInitializeComplete(Media(1), LocalDescription()); })
        .When([this] { return Carried([this] { return !call.locals.empty(); }); },
              [this] {
                  MediaConfig* remote = call.locals.back();
                  call.locals.pop_back();
                  media->Connect(remote, 1, 2);
              })
        .When([this] { return HasEvent(r.events, "media1 Connect"); },
              [this] { Media(1)->user->MediaConnectResult(Media(1), nullptr); })
        .When([this] { return Carried([this] { return HasEvent(call.events, "connect null"); }); },
              [this] {
                  media->Close();
                  EXPECT_FALSE(HasEvent(call.events, "close")) << "never inside Close";
              })
        .When([this] { return Carried([this] { return HasEvent(r.events, "media1 Close") && HasEvent(call.events, "close"); }); },
              [this] {
                  Media(1)->user->MediaCloseComplete(Media(1));
                  session.instance->DeleteCall(RemoteCallUser(&call));
                  citrix->Stop();
              })
        .When([this] {
            return Carried([this] {
                return !session.instance->RemoteClientIsConnected() && service->citrixInstance == nullptr;
            });
        },
              [] {});
    ASSERT_TRUE(script.Run()) << "steps done: " << script.StepsDone();
    EXPECT_EQ(call.Take(), Events({"init", "connect null", "close"}));
    // The loop's shutdown at the end of the script stops the session's instance.
    EXPECT_EQ(session.Take(), Events({"server client connected", "server client disconnected", "server Close"}));
    Events plugin = r.Take();
    EXPECT_EQ(plugin.front(), "media1 created type=0");
    EXPECT_TRUE(HasEvent(plugin, "media1 Connect role=1,2 type=0 dtmf=101 addr=10.0.0.1:4000"));
    EXPECT_EQ(plugin.back(), "media1 deleted");
}

}  // namespace

// The Citrix instance on a real Unix-domain socket in a temporary Documents directory, with the
// scripted relay of scripts/remote_peer.py on the other end.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "remote_services/frame/remote_frame.h"
#include "remote_services/host/remote_services.h"
#include "remote_services/host/remote_services_service.h"
#include "remote_services/messages/remote_envelope.h"
#include "sdk/common/socket/udsocket_provider.h"
#include "sdk/common/wire/byte_order.h"
#include "test/remote_services/remote_host_fixture.h"
#include "test/remote_services/host/remote_peer_process.h"
#include "test/remote_services/remote_test_doubles.h"
#include "test/remote_services/remote_test_frames.h"
#include "test/sdk/common/logged_lines.h"
#include "test/sdk/common/socket/socket_test_util.h"

namespace {

using Events = std::vector<std::string>;


Bytes Json(const std::string& text)
{
    return Frame(REMOTE_FRAME_JSON, text);
}

Bytes Control(const std::string& mt)
{
    return Json(R"({"inf":"StaticVirtualChannel","mt":")" + mt + R"("})");
}



// What the executors hear when the relay connection goes.
const Events connectionGone = {"audio disconnected", "video disconnected", "ringer disconnected"};

Events With(Events e, const Events& tail)
{
    e.insert(e.end(), tail.begin(), tail.end());
    return e;
}

bool IsSocketFile(const std::string& path, mode_t* mode = nullptr)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
    if (mode) *mode = st.st_mode & 0777;
    return true;
}

class RemoteLinkTest : public RemoteHostTest {
protected:
    void SetUp() override
    {
        RemoteHostTest::SetUp();
        MakeService(&provider, &executors, &executors.r);
        service->localInstance->StartService();
    }
    void TearDown() override
    {
        if (service->localInstance) service->localInstance->Stop();
        EXPECT_EQ(service->citrixInstance, nullptr) << "the test stops its instance";
        delete service;
        RemoteHostTest::TearDown();
    }
    // Starts listening and waits until a relay can connect.
    void Listen(SocketScript& script)
    {
        script.Then([this] { citrix->StartService(); });
        script.When([this] { return citrix->MainState() == MainSocketState::Listening; }, [] {});
    }
    // Stops the instance and waits until it is gone.
    void Stop(SocketScript& script)
    {
        script.Then([this] { citrix->Stop(); });
        script.When([this] { return service->citrixInstance == nullptr; }, [] {});
    }
    Events Take() { return executors.r.Take(); }

    UDSocketProvider provider;
    FakeExecutors executors;
};

// Every way the stream may cut the relay's frames reaches the executors as the same messages.
TEST_F(RemoteLinkTest, FramesInEverySplitReachTheExecutors)
{
    const std::string pad(20000 - 38, 'p');
    const Bytes big = Json(R"({"inf":"IAudioIo","mt":"Big","pad":")" + pad + R"("})");
    ASSERT_EQ(big.size(), 20005u);
    const Bytes createVideo = Json(R"({"inf":"IMedia","mt":"CreateMedia","id":1,"callId":7,"mediaType":1})");
    const Bytes deleteCall = Json(R"({"inf":"ISignalingRemote","mt":"DeleteCall","callId":7})");
    u32 tooLong = remoteFrameMaxBody + 1;
    const Bytes tooLongHead = {(byte)(tooLong >> 24), (byte)(tooLong >> 16), (byte)(tooLong >> 8), (byte)tooLong, 0, '{'};
    struct Case {
        const char* name;
        std::vector<std::string> steps;  // after the connect and the admission
        Events want;
    } cases[] = {
        {"byte by byte",
         {peer::Send(Join({createVideo, Json(R"({"inf":"IAudioIo","mt":"Query"})"), deleteCall}), 1)},
         With({"media 1/7/1 created", "audio Query", "media 1/7/1 deleted"}, connectionGone)},
        {"several frames in one write",
         {peer::Send(Join({Json(R"({"inf":"IVideoIo","mt":"A"})"), Json(R"({"inf":"IRingerIo","mt":"B"})"),
                           Json(R"({"inf":"IAudioIoChannel","mt":"C"})")}))},
         With({"video A", "ringer B", "audio C"}, connectionGone)},
        {"20,000-byte frames at once", {peer::Send(Join({big, big}))},
         With({"audio Big pad=19962", "audio Big pad=19962"}, connectionGone)},
        {"20,000-byte frames in 4096-byte writes", {peer::Send(Join({big, big}), 4096)},
         With({"audio Big pad=19962", "audio Big pad=19962"}, connectionGone)},
        {"binary then JSON in one write",
         {peer::Send(createVideo), peer::Send(Join({Binary(1, 0, 123456, 1000), Json(R"({"inf":"IAudioIo","mt":"After"})")})),
          peer::Send(deleteCall)},
         With({"media 1/7/1 created", "media 1/7/1 rtp 1000 ts=123456", "audio After", "media 1/7/1 deleted"},
              connectionGone)},
        {"ping answered", {peer::Send(Control("TimerOnTimeout")), peer::Expect({0, 0, 0, 0, 3})}, connectionGone},
        {"server presence answered",
         {peer::Send(Control("hublioServerConnected")), peer::Expect(Control("hublioDllConnected"))},
         With({"audio connected", "video connected", "ringer connected"}, connectionGone)},
        {"bad JSON then good", {peer::Send(Join({Json("{\"inf\":\"IAudioIo\",\"mt\""), Json(R"({"inf":"IAudioIo","mt":"Good"})")}))},
         With({"audio Good"}, connectionGone)},
        {"passwords stay out of the log",
         {peer::Send(Json(R"({"inf":"IAudioIo","mt":"Secret","pwd":"hunter2","x":{"turnPassword":"hunter2"}})"))},
         With({"audio Secret"}, connectionGone)},
        {"length beyond the limit drops the link",
         {peer::Send(Join({Json(R"({"inf":"IAudioIo","mt":"Before"})"), tooLongHead})), peer::ExpectEof()},
         With({"audio Before"}, connectionGone)},
    };

    LoggedLines lines;
    citrix->logFlags = ~(u64)0;
    SocketScript script(mux, 60);
    Listen(script);
    mode_t mode = 0;
    script.Then([&] { EXPECT_TRUE(IsSocketFile(path, &mode)); });
    std::unique_ptr<RemotePeer> peer;
    for (const Case& c : cases) {
        script.Then([&] {
            std::vector<std::string> steps = {peer::Connect(path), peer::Expect(Control("hublioDllConnected"))};
            steps.insert(steps.end(), c.steps.begin(), c.steps.end());
            steps.push_back(peer::Close());
            peer.reset(new RemotePeer(docs.dir, steps));
        });
        script.When([&] { return peer->Exited() && citrix->LocalDll() == nullptr; }, [&] {
            EXPECT_TRUE(peer->Succeeded()) << c.name << ": " << peer->Output();
            EXPECT_EQ(Take(), c.want) << c.name;
        });
    }
    Stop(script);
    ASSERT_TRUE(script.Run());
    EXPECT_EQ(mode, 0600u) << "the socket file is its owner's only";
    EXPECT_FALSE(IsSocketFile(path)) << "the listener removed its file";
    bool logged = false, secret = false, masked = false;
    for (const std::string& l : lines.Take()) {
        logged |= l.find("frame length 16777217 beyond") != std::string::npos;
        masked |= l.find(R"("pwd":"****")") != std::string::npos;
        for (const char* form : {"hunter2", "68756e74657232", "68 75 6e 74 65 72 32", "68 75 6E 74 65 72 32"})
            secret |= l.find(form) != std::string::npos;
    }
    EXPECT_TRUE(logged) << "the dropped link is logged";
    EXPECT_TRUE(masked) << "the message is logged, masked";
    EXPECT_FALSE(secret) << "a password reached the log";
}

// A second relay connection is accepted and closed at once; the first goes on working. Stopping
// tells the relay before the socket closes.
TEST_F(RemoteLinkTest, SecondConnectionRefusedAndStopAnnounced)
{
    SocketScript script(mux);
    Listen(script);
    std::unique_ptr<RemotePeer> peer;
    script.Then([&] {
        peer.reset(new RemotePeer(docs.dir, {peer::Connect(path, 0), peer::Expect(Control("hublioDllConnected"), 0),
                                             peer::Connect(path, 1), peer::ExpectEof(1),
                                             peer::Send(Control("TimerOnTimeout"), 0, 0), peer::Expect({0, 0, 0, 0, 3}, 0),
                                             peer::Send(Json(R"({"inf":"IAudioIo","mt":"Ready"})"), 0, 0),
                                             peer::Expect(Control("hublioDllDisconnected"), 0), peer::ExpectEof(0)}));
    });
    script.When([&] { return !executors.r.events.empty(); }, [&] {
        EXPECT_EQ(Take(), Events({"audio Ready"}));
        citrix->Stop();
    });
    script.When([&] { return peer->Exited() && service->citrixInstance == nullptr; }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_TRUE(peer->Succeeded()) << peer->Output();
    EXPECT_EQ(Take(), connectionGone);
    EXPECT_FALSE(IsSocketFile(path));
}

// Stopping while the relay connection is on its way out: no "hublioDllDisconnected" can be sent
// any more, and the instance still ends.
TEST_F(RemoteLinkTest, StopWhileTheRelayLeaves)
{
    struct StoppingUser : URemoteServices {
        void RemoteServerDisconnected() override { instance->Stop(); }
        RemoteServices* instance;
    } user;
    user.instance = citrix;
    citrix->SetRemoteServicesUser(&user);
    SocketScript script(mux);
    Listen(script);
    std::unique_ptr<RemotePeer> peer;
    script.Then([&] {
        peer.reset(new RemotePeer(docs.dir, {peer::Connect(path), peer::Expect(Control("hublioDllConnected")), peer::Close()}));
    });
    script.When([&] { return peer->Exited() && service->citrixInstance == nullptr; }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_TRUE(peer->Succeeded()) << peer->Output();
    EXPECT_FALSE(IsSocketFile(path));
}

// A process of another user reaches the socket (the test widens the permissions) but is refused
// before the instance hears of it; the own user's relay is admitted after it.
TEST_F(RemoteLinkTest, PeerOfAnotherUserRefused)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the relay as another user (nobody)";
    LoggedLines lines;
    SocketScript script(mux);
    Listen(script);
    std::unique_ptr<RemotePeer> stranger, own;
    script.Then([&] {
        chmod(docs.dir.c_str(), 0755);
        chmod(path.c_str(), 0666);
        stranger.reset(new RemotePeer(docs.dir, {peer::Connect(path), peer::ExpectEof()}, 65534));
    });
    script.When([&] { return stranger->Exited(); }, [&] {
        own.reset(new RemotePeer(docs.dir, {peer::Connect(path), peer::Expect(Control("hublioDllConnected")), peer::Close()}));
    });
    Events heard;
    script.When([&] { return own->Exited() && citrix->LocalDll() == nullptr; }, [&] { heard = Take(); });
    Stop(script);
    ASSERT_TRUE(script.Run());
    EXPECT_TRUE(stranger->Succeeded()) << stranger->Output();
    EXPECT_TRUE(own->Succeeded()) << own->Output();
    EXPECT_EQ(heard, connectionGone) << "only the own user's connection was admitted";
    bool logged = false;
    for (const std::string& l : lines.Take()) logged |= l.find("peer of user 65534") != std::string::npos;
    EXPECT_TRUE(logged);
}

// With the relay's socket file present the instance connects to it and carries its connection on
// the main socket.
TEST_F(RemoteLinkTest, ConnectsToTheRelaysSocket)
{
    SocketScript script(mux);
    std::unique_ptr<RemotePeer> peer;
    script.Then([&] {
        peer.reset(new RemotePeer(docs.dir, {peer::Listen(path), peer::Expect(Control("hublioDllConnected")),
                                             peer::Send(Control("hublioServerConnected"), 1),
                                             peer::Expect(Control("hublioDllConnected")),
                                             peer::Send(Control("TimerOnTimeout")), peer::Expect({0, 0, 0, 0, 3}),
                                             peer::Close()}));
    });
    script.When([&] { return IsSocketFile(path); }, [&] { citrix->StartService(); });
    script.When([&] { return citrix->MainState() == MainSocketState::Connected; }, [] {});
    script.When([&] { return peer->Exited() && citrix->LocalDll() == nullptr; }, [&] {
        EXPECT_EQ(citrix->MainState(), MainSocketState::None);
        EXPECT_EQ(citrix->BindInterval(), 1000u) << "a bind is due after 1000 ms";
    });
    Stop(script);
    ASSERT_TRUE(script.Run());
    EXPECT_TRUE(peer->Succeeded()) << peer->Output();
    EXPECT_EQ(Take(), With({"audio connected", "video connected", "ringer connected"}, connectionGone));
}

}  // namespace

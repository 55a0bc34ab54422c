// The media proxy of the in-session role driving a real media executor: an instance in the
// session (its remote server carries the frames to the relay double of the plug-in side, and
// the plug-in's frames back, framed both ways) and the Citrix instance of the plug-in with the
// application's executors over a media double.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "media/media_config.h"
#include "test/remote_services/remote_executor_fixture.h"
#include "test/remote_services/remote_in_session_doubles.h"
#include "test/remote_services/remote_local_description.h"
#include "test/sdk/common/logged_lines.h"

namespace {

std::string Describe(const MediaConfig* m)
{
    std::string e = "type=" + std::to_string(m->type) + " " + Text(m->addr) + ":" + std::to_string(m->port);
    for (const Codec* c = m->codecs.first; c; c = c->next)
        e += " codec=" + std::to_string(c->coder) + "/" + std::to_string(c->pt) + "/rate" + std::to_string(c->rate);
    if (m->ice) {
        e += " ice=" + Text(m->ice->usr) + "," + Text(m->ice->pwd) + "," + Text(m->ice->fingerprint) + ",mux" +
             std::to_string(m->ice->rtcpMux);
        for (const IceCandidate* k = m->ice->candidates.first; k; k = k->next) e += " cand=" + Text(k->addr);
    }
    return e;
}

class RemoteMediaProxyTest : public RemoteExecutorTest {
protected:
    void SetUp() override
    {
        RemoteExecutorTest::SetUp();
        link = std::make_unique<FakeSocketLink>(relay);
        session.Start(mux, link.get());
        inSession = session.instance;
        // The relay tells the session that the plug-in is there.
        server.Deliver(R"({"inf":"StaticVirtualChannel","mt":"hublioDllConnected"})");
        EXPECT_TRUE(inSession->RemoteClientIsConnected());
        Take();
        Client();
    }
    void TearDown() override
    {
        EXPECT_TRUE(session.Stop([this] { Carry(); })) << "the session's instance has stopped";
        RemoteExecutorTest::TearDown();
    }
    // Runs both sides until no frame and no posted call is left.
    void Carry()
    {
        do {
            Run();
            server.Pump();
        } while (loop->HasQueuedCalls());
    }
    Events Client() { return session.Take(); }
    FakeMedia* Media(size_t n) { return mediaProvider.made.at(n - 1); }
    IMedia* StartCall()
    {
        inSession->CreateCall(RemoteCallUser(&call));
        IMedia* media = inSession->CreateMedia(loop, &call, nullptr, 0);
        Carry();
        return media;
    }

    std::unique_ptr<FakeSocketLink> link;
    InSessionSide session;
    RelayRemoteServer& server = session.server;
    RemoteServices* inSession = nullptr;
    SessionCall call;
};

TEST_F(RemoteMediaProxyTest, ACallDrivenThroughTheProxy)
{
    IMedia* media = StartCall();
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(Take(), Events({"media1 created type=0"}));
    const byte guid[16] = {0x00, 0x11, 0x22, 0x33, 0xab, 0xcd};
    {
        // The passwords cross the link, but are never logged on either side.
        LoggedLines lines;
        inSession->logFlags = citrix->logFlags = remoteServicesLogFlag;
        media->Initialize(nullptr, nullptr, nullptr, 40000, 40099, "stun.x", "turn.x", "tu", "turn-pw", 0, true, false,
                          true, false, 5, 7, "pbx", true, nullptr, true, nullptr, "vpn", "https://rec", guid, false,
                          true, "sip:a", "ru", "rec-pw");
        Carry();
        inSession->logFlags = citrix->logFlags = 0;
        Events logged = lines.Take();
        EXPECT_FALSE(HasEvent(logged, "turn-pw"));
        EXPECT_FALSE(HasEvent(logged, "rec-pw"));
        EXPECT_TRUE(HasEvent(logged, R"("turnPassword":"****")"));
    }
    EXPECT_EQ(Take(), Events({"media1 Initialize providers=1 ports=40000-40099 stun=stun.x turn=turn.x,tu,turn-pw "
                              "type=0 flags=10101101 drop=00 pbx=pbx assignments=13 exclude=vpn "
                              "rec=https://rec,00112233abcd00000000000000000000,sip:a,ru,rec-pw"}));
    // The executor's local description reaches the call, the loopback candidate trimmed.
    Media(1)->user->MediaInitializeComplete(Media(1), LocalDescription());
    Carry();
    EXPECT_EQ(call.Take(), Events({"init"}));
    ASSERT_EQ(call.locals.size(), 1u);
    EXPECT_EQ(Describe(call.locals[0]), "type=0 10.0.0.1:4000 codec=22/9/rate16000 ice=u,secret,fp,mux1 cand=10.0.0.1");
    // ... and goes back as the remote description, owned by the proxy from here on.
    MediaConfig* remote = call.locals[0];
    call.locals.clear();
    media->Connect(remote, 1, 2);
    Carry();
    EXPECT_EQ(Take(), Events({"media1 Connect role=1,2 type=0 dtmf=101 addr=10.0.0.1:4000 mc=-:0 codec=22/9/11/rate0 "
                              "ice=u,secret,fp,mux1 cand=0:10.0.0.1:4000,4001(-:0)1/2130706431"}));
    UMedia* executor = Media(1)->user;
    executor->MediaConnectResult(Media(1), nullptr);
    executor->MediaEventReceived(Media(1), CHANNEL_MEDIA_ERROR, new MediaChannelError(0x50008, "no path", "ice"));
    executor->MediaEventReceived(Media(1), MEDIA_EVENT_FIR, nullptr);
    media->RecordingOn(true);
    media->RtpDtmf('5', 101);
    media->RewriteIceCredentials("u2", "p2");
    media->CleanSrtpKeys();
    Carry();
    executor->RecordingStarted(Media(1));
    executor->RecordingStopped(Media(1), "full");
    executor->MediaConnectResult(Media(1), "ICE failed");
    Carry();
    EXPECT_EQ(call.Take(), Events({"connect null", "event 5 code=327688 src=- no path", "event 0", "recording started",
                                   "recording stopped full", "connect ICE failed"}));
    EXPECT_EQ(Take(), Events({"media1 RecordingOn 1", "media1 RtpDtmf 5 pt=101", "media1 RewriteIceCredentials u2,p2",
                              "media1 CleanSrtpKeys"}));
    // A description without "channels" is no description; a failure without its text still fails.
    server.Deliver(R"({"inf":"UMedia","mt":"MediaInitializeComplete","id":0,"callId":0})");
    server.Deliver(R"({"inf":"UMedia","mt":"MediaConnectResult","id":0,"callId":0,"state":"failed"})");
    EXPECT_EQ(call.Take(), Events({"connect failed"}));
    // The close completes from a later loop pass, by itself; the user deletes the proxy then.
    media->Close();
    EXPECT_TRUE(media->IsClosed());
    EXPECT_EQ(call.Take(), Events{});
    Carry();
    EXPECT_EQ(call.Take(), Events({"close"}));
    EXPECT_EQ(Take(), Events({"media1 Close"}));
    // The executor's own completion finds no proxy any more.
    Media(1)->user->MediaCloseComplete(Media(1));
    Carry();
    EXPECT_EQ(Take(), Events({"media1 deleted"}));
    EXPECT_EQ(call.Take(), Events{});
    inSession->DeleteCall(RemoteCallUser(&call));
    Carry();
    // The next call starts from callId 0 again, with a new executor.
    IMedia* next = StartCall();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(static_cast<RemoteServicesIMedia*>(next)->GetCallId(), 0);
    EXPECT_EQ(Take(), Events({"media2 created type=0"}));
    EXPECT_EQ(Events(server.TakeSent()).back(), R"({"inf":"IMedia","mt":"CreateMedia","id":0,"callId":0,"mediaType":0})");
    next->Close();
    Carry();
    Media(2)->user->MediaCloseComplete(Media(2));
    inSession->DeleteCall(RemoteCallUser(&call));
    Carry();
    EXPECT_EQ(Client(), Events{});
}

TEST_F(RemoteMediaProxyTest, WithoutTheClientNothingIsSent)
{
    IMedia* media = StartCall();
    ASSERT_NE(media, nullptr);
    // The client goes.
    server.Deliver(R"({"inf":"StaticVirtualChannel","mt":"hublioDllDisconnected"})");
    EXPECT_EQ(Client(), Events({"server client disconnected"}));
    EXPECT_FALSE(inSession->RemoteClientIsConnected());
    server.TakeSent();
    media->RecordingOn(true);
    media->RtpDtmf('1', 101);
    media->Close();
    Carry();
    EXPECT_EQ(server.TakeSent(), Events{});
    EXPECT_EQ(call.Take(), Events({"close"})) << "the close completes all the same";
    inSession->DeleteCall(RemoteCallUser(&call));
}

}  // namespace

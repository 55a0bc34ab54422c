// The sharing service with a capture-engine double: the offered applications, shares with their
// session ids and capture times, the coder of a share, the containers of the web client, the
// clipboard while sharing and the close.
#include "appsharing/service/app_sharing_io.h"

#include <gtest/gtest.h>

#include <set>

#include "appsharing/relay/conference_relay.h"
#include "appsharing/wire/sharing_message.h"
#include "media/media_names.h"
#include "test/appsharing/service/sharing_fixture.h"

namespace {

int context1, context2;

TEST_F(SharingTest, SharingTwiceAsksForANewPictureWithoutASecondSessionAndCapturesOnTime)
{
    Subscribe();
    TestChannel& c = Channel(&context1);
    service->ShareApplication(&context1, 7);
    ASSERT_NE(service->Shared(7), nullptr);
    EXPECT_EQ(service->Shared(7)->coder, CODEC_JRFB);
    EXPECT_NE(c.channel->Sink(service->Shared(7)->sessionId), nullptr);
    EXPECT_EQ(engineCalls, Calls{"capture 7 192"});
    engineCalls.clear();
    Pass(499);
    EXPECT_TRUE(engineCalls.empty()) << "the first capture after 500 ms";
    Pass(1);
    EXPECT_EQ(engineCalls, Calls{"capture 7 192"});
    Pass(settings.value2);
    EXPECT_EQ(engineCalls, (Calls{"capture 7 192", "capture 7 192"}));
    engineCalls.clear();
    u8 id = service->Shared(7)->sessionId;
    service->ShareApplication(&context1, 7);
    EXPECT_EQ(engineCalls, (Calls{"new picture 7", "capture 7 192"}));
    EXPECT_EQ(service->Shared(7)->sessionId, id);
    service->ShareApplication(&context1, 8);  // not offered
    service->UnshareApplication(&context1, 7);
    EXPECT_EQ(service->Shared(7), nullptr);
    EXPECT_TRUE(c.channel->Sink(id)->closing);
}

TEST_F(SharingTest, ShareTakesTheRemoteControlCoderWhenAnyChannelUsesIt)
{
    Subscribe();
    TestChannel& rc = Channel(&context1, CODEC_JRFB2, "Alice", "c1");
    TestChannel& other = Channel(&context2, CODEC_JRFB2, "Alice", "c2");
    service->ShareApplication(&context1, 7);
    ASSERT_NE(service->Shared(7), nullptr);
    EXPECT_EQ(service->Shared(7)->coder, CODEC_JRFB2);
    EXPECT_EQ(service->Shared(7)->screenBuffer, nullptr);
    // Only channels of the share's conference get its session.
    EXPECT_EQ(rc.channel->Variant().Sessions(), 1u);
    EXPECT_EQ(other.channel->Variant().Sessions(), 0u);
    service->UnshareApplication(&context1, 7);
}

TEST_F(SharingTest, WithoutACaptureEngineNothingIsShared)
{
    service->ShareApplication(&context1, 7);
    EXPECT_FALSE(service->Sharing());
    EXPECT_TRUE(engineCalls.empty());
}

// Session ids stay below 128, so that the owner bit never decides, and skip every id that a
// share, a peer's session or a forwarding session holds.
TEST_F(SharingTest, SessionIdsWrapAt128AndSkipIdsInUse)
{
    Subscribe();
    TestChannel& c = Channel(&context1);
    service->ShareApplication(&context1, 7);
    EXPECT_EQ(service->Shared(7)->sessionId, 0);
    // A peer's session takes the next id; the relay marks a forwarding id.
    Receive(c, {CREATE_SESSION, 3, 0, 10, 0, 10});
    EXPECT_EQ(c.channel->LocalIdOf(3), 1);
    c.channel->RelayMarkForwarding(2, true);
    std::vector<int> ids;
    for (int i = 0; i < 300; i++) ids.push_back(service->NextSessionId());
    for (int id : ids) {
        EXPECT_GE(id, 0);
        EXPECT_LT(id, 128);
        EXPECT_NE(id, 0);
        EXPECT_NE(id, 1);
        EXPECT_NE(id, 2);
    }
    EXPECT_EQ(ids[0], 3);
    EXPECT_EQ(ids[124], 127);
    EXPECT_EQ(ids[125], 3) << "after 127 the ids start again, past the ones in use";
}

// A peer that creates and deletes a session over and over, towards a viewer that never
// acknowledges the deletes: the forwarding ids still being deleted are not given out again, so
// what the relay holds stays within the 128 ids, and once the deletes have been given up the
// peer's next session reaches the viewer again.
TEST_F(SharingTest, SessionChurnOfAPeerHoldsAtMostTheIdsAndNoDeletingIdIsReused)
{
    Subscribe();
    TestChannel& sharer = Channel(&context1, CODEC_JRFB, "Alice", "c1");
    TestChannel& viewer = Channel(&context1, CODEC_JRFB, "Bob", "c2");
    for (int i = 0; i < 300; i++) {
        Receive(sharer, {CREATE_SESSION, 0, 0, 10, 0, 10});
        Receive(sharer, {DELETE_SESSION, 0});
    }
    ConferenceRelay& relay = service->Relay();
    EXPECT_LE(relay.ForwardingSessions() + relay.DeletingSessions(), 128u);
    std::set<u8> offered;
    int reused = 0;
    for (auto& create : viewer.connection.Take(CREATE_SESSION)) reused += !offered.insert(create.bytes[1]).second;
    EXPECT_EQ(reused, 0) << "ids offered again while being deleted";
    EXPECT_FALSE(offered.empty());
    Pass(1000);
    EXPECT_EQ(relay.DeletingSessions(), 0u) << "each delete is given up after 20 sends";
    viewer.connection.Take();
    Receive(sharer, {CREATE_SESSION, 0, 0, 10, 0, 10});
    EXPECT_EQ(viewer.connection.Take(CREATE_SESSION).size(), 1u);
}

// A viewer channel that closes and goes while the relay repeats its DELETE_SESSIONs: the
// repetitions end with it.
TEST_F(SharingTest, AViewerChannelThatGoesEndsItsPendingDeletes)
{
    Subscribe();
    TestChannel& sharer = Channel(&context1, CODEC_JRFB, "Alice", "c1");
    TestChannel& viewer = Channel(&context1, CODEC_JRFB, "Bob", "c2");
    Receive(sharer, {CREATE_SESSION, 0, 0, 10, 0, 10});
    Receive(sharer, {DELETE_SESSION, 0});
    for (int i = 0; i < 3; i++) Pass(25);
    ConferenceRelay& relay = service->Relay();
    ASSERT_EQ(relay.DeletingSessions(), 1u);
    EXPECT_GT(viewer.connection.Take(DELETE_SESSION).size(), 1u) << "the delete is being repeated";
    CloseChannel(viewer);
    EXPECT_EQ(relay.DeletingSessions(), 0u);
    for (int i = 0; i < 40; i++) Pass(25);
    EXPECT_TRUE(sharer.connection.Take(DELETE_SESSION).empty());
}

TEST_F(SharingTest, ContainerGetsItsChannelsMessagesAndSendsToTheChannelsOfItsConference)
{
    Subscribe();
    int viewer;
    service->AddRemoteContainer(nullptr, &viewer, "c1", sharingContainerType);
    TestChannel& c = Channel(&context1);  // binds the container to the conference
    Receive(c, {CREATE_SESSION, 3, 0, 10, 0, 10});
    ASSERT_EQ(user.containerSent.size(), 1u);
    EXPECT_EQ(user.containerSent[0].container, &viewer);
    EXPECT_EQ(user.containerSent[0].bytes, (std::vector<byte>{CREATE_SESSION, 0, 0, 10, 0, 10})) << "the service-wide id";
    // The web client acknowledges its session 0 as a viewer; the peer hears its own byte 3.
    const byte ack[] = {CREATE_SESSION_ACK, 0x80};
    service->SignalingMessage(&viewer, ack, sizeof ack);
    EXPECT_EQ(c.connection.Take(CREATE_SESSION_ACK).at(0).bytes, (std::vector<byte>{CREATE_SESSION_ACK, 0x83}));
    service->RemoveRemoteContainer(&viewer, sharingContainerType);
    Receive(c, {DELETE_SESSION, 3});
    EXPECT_EQ(user.containerSent.size(), 1u);
}

TEST_F(SharingTest, ClipboardGoesOutOnlyWhileNothingIsShared)
{
    Subscribe();
    TestChannel& c = Channel(&context1);
    const byte text[] = "copied";
    service->ClipboardChanged(text, sizeof text);
    EXPECT_EQ(c.connection.Take(CLIPBOARD_UPDATE).size(), 1u);
    service->ShareApplication(&context1, 7);
    service->ClipboardChanged(text, sizeof text);
    EXPECT_TRUE(c.connection.Take(CLIPBOARD_UPDATE).empty());
    service->UnshareApplication(&context1, 7);
}

// A channel deleted without a close while its share is sent: its tile sender leaves the share's
// picture before the last channel's going unshares it.
TEST_F(SharingTest, DeletingTheLastChannelWithoutACloseEndsItsShare)
{
    Subscribe();
    TestChannel& c = Channel(&context1);
    service->ShareApplication(&context1, 7);
    ASSERT_NE(c.channel->Sink(service->Shared(7)->sessionId), nullptr);
    delete c.channel;
    c.channel = nullptr;
    EXPECT_EQ(service->Shared(7), nullptr);
    EXPECT_EQ(service->Channels(), 0u);
}

TEST_F(SharingTest, CloseCompletesWhenTheEngineClosedAndTheLastChannelWent)
{
    Subscribe();
    TestChannel& c = Channel(&context1);
    service->Close();
    EXPECT_EQ(engineCalls, (Calls{"unsubscribe", "close"}));
    engine->user->CloseComplete();
    EXPECT_EQ(service->Engine(), nullptr);
    EXPECT_EQ(user.closed, 0) << "a channel remains";
    CloseChannel(c);
    EXPECT_EQ(user.closed, 1);
}

TEST_F(SharingTest, CloseWithoutEngineOrChannelsCompletesAtOnce)
{
    service->Close();
    EXPECT_EQ(user.closed, 1);
}

}  // namespace

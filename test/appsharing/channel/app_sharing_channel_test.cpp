// The sharing channel on the service with a capture-engine double: phone-load answers, the
// pointer filter, the control token before any input runs, duplicate info messages, the web
// client's messages, clipboard chunks, malformed messages, the statistics and the close.
#include "appsharing/channel/app_sharing_channel.h"

#include <gtest/gtest.h>

#include <tuple>

#include "appsharing/wire/info_messages.h"
#include "appsharing/wire/pointer_messages.h"
#include "appsharing/wire/session_messages.h"
#include "appsharing/wire/sharing_json.h"
#include "test/appsharing/service/sharing_fixture.h"

namespace {

int context1;

using Bytes = std::vector<byte>;

CreateSessionMessage CreateSessionFor(u8 id)
{
    CreateSessionMessage m;
    m.type = CREATE_SESSION;
    m.session = id;
    m.width = 10;
    m.height = 10;
    return m;
}

std::vector<Bytes> BytesOf(const std::vector<ConnectionUser::Sent>& sent)
{
    std::vector<Bytes> out;
    for (const auto& s : sent) out.push_back(s.bytes);
    return out;
}

TEST_F(SharingTest, PhoneLoadAnswersAndDropsEverything)
{
    settings.phoneLoad = 1;
    service = std::make_unique<AppSharingIo>(mux, nullptr, &settings);
    service->Initialize(&user, nullptr);
    TestChannel& c = Channel(&context1);
    struct Case {
        Bytes received;
        Bytes answer;
    } cases[] = {
        {{CREATE_SESSION, 3, 0, 10, 0, 10}, {CREATE_SESSION_ACK, 131}},
        {{DELETE_SESSION, 131}, {DELETE_SESSION_ACK, 3}},
        {{UPDATE_SESSION, 3, 1, 2, 3, 4}, {UPDATE_SESSION_ACK, 131, 1, 2, 3, 4}},
        {{INFO_MESSAGE, 3, 9, 1, INFO_ADD_PARTICIPANT}, {INFO_MESSAGE_ACK, 131, 9}},
        {{LOW_QUALITY_PICTURE_AVAILABLE, 3}, {PICTURE_REQUEST, 131}},
        {{MOUSE_POSITION, 3, 0, 1, 0, 1, 0}, {}},
    };
    for (const Case& k : cases) {
        Receive(c, k.received);
        std::vector<Bytes> sent = BytesOf(c.connection.Take());
        EXPECT_EQ(sent, k.answer.empty() ? std::vector<Bytes>{} : std::vector<Bytes>{k.answer}) << (int)k.received[0];
    }
    EXPECT_TRUE(user.containerSent.empty());
    EXPECT_EQ(c.channel->LocalIdOf(3), AppSharingIoChannel::noId);
}

// The pointer of a shared application: a one-pixel move sends nothing, a new cursor three
// MOUSE_CURSOR messages, and the viewer's own move is not echoed back.
TEST_F(SharingTest, PointerReportsAreFilteredByDistanceAndCursor)
{
    Subscribe();
    TestChannel& c = Channel(&context1);
    service->ShareApplication(&context1, 7);
    u8 id = service->Shared(7)->sessionId;
    Receive(c, {CREATE_SESSION_ACK, (byte)NotOwnerByte(id)});
    ASSERT_TRUE(c.channel->Sink(id)->created);
    c.connection.Take();
    service->PointerMoved(200, 100, 1, 7);
    EXPECT_EQ(BytesOf(c.connection.Take(MOUSE_POSITION)), (std::vector<Bytes>{{MOUSE_POSITION, id, 0, 200, 0, 100, 0}}));
    service->PointerMoved(201, 99, 0, 7);
    EXPECT_TRUE(c.connection.Take(MOUSE_POSITION).empty());
    service->PointerMoved(201, 100, 2, 7);
    EXPECT_EQ(BytesOf(c.connection.Take(MOUSE_CURSOR)), (std::vector<Bytes>(3, Bytes{MOUSE_CURSOR, id, 2})));
    // The viewer moves the pointer to (300, 300); our own report one pixel off stays home.
    u8 local = (u8)c.channel->LocalIdOf(NotOwnerByte(id));
    Bytes g = {INFO_MESSAGE, AnswerByte(local), 1, 5, INFO_GIVE_CONTROL_TO, 0, 0, 0, 42};
    c.channel->SignalingMessage(g.data(), g.size());
    EXPECT_TRUE(c.channel->ControlGranted()) << "the web client addressed its view of our session";
    Receive(c, Encode(MouseMoveMessage{NotOwnerByte(id), 42, 300, 300}));
    EXPECT_EQ(c.input, Calls{"move 100,50 300,300 600,600"});
    c.connection.Take();
    service->PointerMoved(301, 300, 2, 7);
    EXPECT_TRUE(c.connection.Take(MOUSE_POSITION).empty());
    service->UnshareApplication(&context1, 7);
}

// Control is its own state: before the web client grants it, and after it takes it back, no
// token opens the door, not even 0.
TEST_F(SharingTest, InputRunsOnlyWithTheGrantedToken)
{
    Subscribe();
    TestChannel& c = Channel(&context1);
    service->ShareApplication(&context1, 7);
    u8 id = service->Shared(7)->sessionId;
    Receive(c, {CREATE_SESSION_ACK, (byte)NotOwnerByte(id)});
    u8 seq = 0;
    auto input = [&](u32 token) {
        Receive(c, Encode(MouseMoveMessage{NotOwnerByte(id), token, 10, 20}));
        Receive(c, Encode(TokenInfo(NotOwnerByte(id), ++seq, INFO_INPUT_COMMAND, token, R"({"mt":"mouse","type":"leftDown","x":1,"y":2})")));
    };
    input(0);
    EXPECT_TRUE(c.input.empty()) << "no control granted";
    // The web client names the session as the local id the acknowledgement got.
    u8 local = (u8)c.channel->LocalIdOf(NotOwnerByte(id));
    InfoMessage give = TokenInfo(AnswerByte(local), 1, INFO_GIVE_CONTROL_TO, 7, ParticipantJson("Bob"));
    Bytes g = Encode(give);
    c.channel->SignalingMessage(g.data(), g.size());
    input(8);
    EXPECT_TRUE(c.input.empty()) << "wrong token";
    input(7);
    EXPECT_EQ(c.input, (Calls{"move 100,50 10,20 20,40", R"(command 100,50 50 {"mt":"mouse","type":"leftDown","x":1,"y":2})"}));
    c.input.clear();
    Bytes take = Encode(TokenInfo(AnswerByte(local), 2, INFO_TAKE_CONTROL, 0, ""));
    c.channel->SignalingMessage(take.data(), take.size());
    input(0);
    input(7);
    EXPECT_TRUE(c.input.empty()) << "control taken back";
    // Unknown window position: nothing runs.
    c.channel->SignalingMessage(g.data(), g.size());
    engine->windowKnown = false;
    input(7);
    EXPECT_TRUE(c.input.empty());
    service->UnshareApplication(&context1, 7);
}

// The relay acknowledges what it handles: a repeated info message (its acknowledgement was lost)
// reaches the web client, which acknowledges it again, but not the relay.
TEST_F(SharingTest, DuplicateInfoMessageReachesTheRelayOnce)
{
    int viewer;
    service->AddRemoteContainer(&context1, &viewer, "c1", sharingContainerType);
    TestChannel& a = Channel(&context1);
    Receive(a, Encode(CreateSessionFor(4)));
    a.connection.Take();
    Bytes add = Encode(ParticipantInfo(4, 1, INFO_ADD_PARTICIPANT, "Carol"));
    Receive(a, add);
    EXPECT_EQ(a.connection.Take(INFO_MESSAGE_ACK).size(), 1u);
    size_t tapped = user.containerSent.size();
    Receive(a, add);
    EXPECT_TRUE(a.connection.Take(INFO_MESSAGE_ACK).empty());
    EXPECT_EQ(user.containerSent.size(), tapped + 1);
    EXPECT_STREQ(a.channel->RelayRemoteParticipant(), "Carol");
    Receive(a, Encode(ParticipantInfo(4, 2, INFO_REM_PARTICIPANT, "Carol")));
    EXPECT_EQ(a.channel->RelayRemoteParticipant(), nullptr);
}

// Each info message is told from its repetition by the sequence of the latest one: a later
// message repeated is dropped as the first was.
TEST_F(SharingTest, LaterInfoMessagesRepeatedAreDroppedToo)
{
    int viewer;
    service->AddRemoteContainer(&context1, &viewer, "c1", sharingContainerType);
    TestChannel& a = Channel(&context1);
    Receive(a, Encode(CreateSessionFor(4)));
    a.connection.Take();
    Receive(a, Encode(ParticipantInfo(4, 1, INFO_ADD_PARTICIPANT, "Carol")));
    EXPECT_EQ(a.connection.Take(INFO_MESSAGE_ACK).size(), 1u);
    const Bytes gone = Encode(ParticipantInfo(4, 2, INFO_REM_PARTICIPANT, "Carol"));
    Receive(a, gone);
    EXPECT_EQ(a.connection.Take(INFO_MESSAGE_ACK).size(), 1u);
    EXPECT_EQ(a.channel->RelayRemoteParticipant(), nullptr);
    Receive(a, gone);
    EXPECT_TRUE(a.connection.Take(INFO_MESSAGE_ACK).empty()) << "the second message's repetition";
    Receive(a, Encode(ParticipantInfo(4, 3, INFO_ADD_PARTICIPANT, "Dave")));
    EXPECT_EQ(a.connection.Take(INFO_MESSAGE_ACK).size(), 1u);
    EXPECT_STREQ(a.channel->RelayRemoteParticipant(), "Dave");
    Receive(a, Encode(ParticipantInfo(4, 3, INFO_ADD_PARTICIPANT, "Dave")));
    EXPECT_TRUE(a.connection.Take(INFO_MESSAGE_ACK).empty()) << "the third message's repetition";
}

TEST_F(SharingTest, WebClientMessageForAnUnmappedSessionOrMalformedIsDropped)
{
    TestChannel& c = Channel(&context1);
    Bytes m = {PICTURE_REQUEST, 0x85};
    c.channel->SignalingMessage(m.data(), m.size());
    EXPECT_TRUE(c.connection.Take().empty());
    EXPECT_EQ(m, (Bytes{PICTURE_REQUEST, 0x85}));
    // Mapped, but an info message whose count runs past its end.
    Receive(c, Encode(CreateSessionFor(3)));
    Bytes info = {INFO_MESSAGE, AnswerByte((u8)c.channel->LocalIdOf(3)), 1, 9, INFO_GIVE_CONTROL_TO, 0, 0};
    c.channel->SignalingMessage(info.data(), info.size());
    EXPECT_TRUE(c.connection.Take().empty());
    EXPECT_FALSE(c.channel->ControlGranted());
}

TEST_F(SharingTest, ClipboardChunksRepeatUntilTheNextUpdateWhichReplacesThem)
{
    TestChannel& c = Channel(&context1);
    Bytes big(3000, 'a');
    c.channel->SendClipboardUpdate(big.data(), big.size());
    EXPECT_EQ(c.channel->QueuedClipboardChunks(), 3u);
    std::vector<ConnectionUser::Sent> first = c.connection.Take();
    ASSERT_EQ(first.size(), 1u);
    Pass(100);
    Pass(100);
    EXPECT_EQ(BytesOf(c.connection.Take()), (std::vector<Bytes>(2, first[0].bytes))) << "nothing acknowledges chunks here";
    Bytes small(10, 'b');
    c.channel->SendClipboardUpdate(small.data(), small.size());
    EXPECT_EQ(c.channel->QueuedClipboardChunks(), 1u);
    std::vector<ConnectionUser::Sent> second = c.connection.Take();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0].bytes[2], first[0].bytes[2]) << "a new clipboard id";
    Bytes huge(65537, 'c');
    c.channel->SendClipboardUpdate(huge.data(), huge.size());
    EXPECT_EQ(c.channel->QueuedClipboardChunks(), 1u) << "too large: the queue is left as it was";
    EXPECT_TRUE(c.connection.Take().empty());
}

TEST_F(SharingTest, MalformedMessagesAreDroppedAndTheChannelGoesOn)
{
    int viewer;
    service->AddRemoteContainer(&context1, &viewer, "c1", sharingContainerType);
    TestChannel& c = Channel(&context1);
    const Bytes bad[] = {
        {}, {CREATE_SESSION}, {UPDATE_SESSION, 3, 0}, {INFO_MESSAGE, 3, 1, 0}, {INFO_MESSAGE, 3, 1, 200, 0},
        {MOUSE_MOVE, 0x83, 0, 0}, {IMAGE_UPDATE, 0x83, 40, 40},
    };
    for (const Bytes& m : bad) Receive(c, m);
    EXPECT_TRUE(user.containerSent.empty());
    EXPECT_TRUE(c.connection.Take().empty());
    Receive(c, Encode(CreateSessionFor(3)));
    EXPECT_EQ(user.containerSent.size(), 1u);
}

// A peer that shares and unshares over a long call numbers each share anew: once the web client
// acknowledged the end of a session, its service-wide id is free again, so 128 of them leave
// the ids for this side's own share; a late repeat of the delete is no longer mapped.
TEST_F(SharingTest, EndedPeerSessionsGiveTheirIdsBack)
{
    Subscribe();
    int viewer;
    service->AddRemoteContainer(&context1, &viewer, "c1", sharingContainerType);
    TestChannel& c = Channel(&context1);
    for (u8 b = 0; b < 128; b++) {
        Receive(c, Encode(CreateSessionFor(b)));
        int local = c.channel->LocalIdOf(b);
        ASSERT_NE(local, AppSharingIoChannel::noId) << (int)b;
        Receive(c, {DELETE_SESSION, b});
        Bytes ack{DELETE_SESSION_ACK, NotOwnerByte((u8)local)};
        c.channel->SignalingMessage(ack.data(), ack.size());
        EXPECT_EQ(c.connection.Take(DELETE_SESSION_ACK).size(), 1u) << "the peer hears the acknowledgement";
        EXPECT_EQ(c.channel->LocalIdOf(b), AppSharingIoChannel::noId) << (int)b;
    }
    service->ShareApplication(&context1, 7);
    EXPECT_NE(service->Shared(7), nullptr);
    user.containerSent.clear();
    Receive(c, {DELETE_SESSION, 127});
    ASSERT_EQ(user.containerSent.size(), 1u);
    EXPECT_EQ(user.containerSent[0].bytes, (Bytes{DELETE_SESSION, 255}));
}

// The statistics: every message counts its length plus 55 bytes; every 512th gives a line with
// the bytes and milliseconds since the last line and since the first message, and both rates.
TEST(SharingTrafficTest, ReportsEvery512MessagesWithIntervalAndTotal)
{
    SharingTraffic traffic;
    TrafficReport r{};
    struct Case {
        u64 firstAt, step;
        TrafficReport expected;
    } cases[] = {
        // 512 messages of 100 bytes 1 ms apart: 51,200 bytes in 511 ms.
        {1000, 1, {512, 51200, 51200, 511, 511, 801, 801}},
        // The next 512, 2 ms apart from 1513: the interval restarts, the totals go on.
        {1513, 2, {1024, 51200, 102400, 1024, 1535, 400, 533}},
    };
    for (const Case& k : cases) {
        for (unsigned i = 0; i < 511; i++) EXPECT_FALSE(traffic.Count(45, k.firstAt + i * k.step, &r)) << i;
        ASSERT_TRUE(traffic.Count(45, k.firstAt + 511 * k.step, &r));
        EXPECT_EQ(std::tie(r.count, r.bytes, r.totalBytes, r.ms, r.totalMs, r.kbps, r.totalKbps),
                  std::tie(k.expected.count, k.expected.bytes, k.expected.totalBytes, k.expected.ms, k.expected.totalMs, k.expected.kbps,
                           k.expected.totalKbps));
    }
}

TEST_F(SharingTest, CloseEndsThePeersSessionsForTheWebClientAndCompletesLater)
{
    int viewer;
    service->AddRemoteContainer(&context1, &viewer, "c1", sharingContainerType);
    TestChannel& c = Channel(&context1);
    Receive(c, Encode(CreateSessionFor(3)));
    user.containerSent.clear();
    c.connection.calls.Call([&] { c.channel->Close(); });
    ASSERT_EQ(user.containerSent.size(), 1u);
    EXPECT_EQ(user.containerSent[0].bytes, (Bytes{DELETE_SESSION, (byte)c.channel->LocalIdOf(3)}));
    EXPECT_TRUE(c.connection.calls.NoneInside());
    Drain();
    EXPECT_EQ(c.connection.closed, 1);
    delete c.channel;
    c.channel = nullptr;
}

}  // namespace

// The conference relay with three participants on loopback peers: a sharer and two viewers, one
// of which joins late; pictures, pointer, participants and control travel between them, and lost
// info messages and DELETE_SESSIONs are retransmitted on the relay's timers.
#include "appsharing/relay/conference_relay.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sdk/common/loop/iomux.h"
#include "test/appsharing/relay/relay_peers.h"
#include "test/sdk/common/loop/loop_test_util.h"

namespace {

int conference;  // the web client's context of the peers

// A solid colour tile of block (column, row) of session 0, as a sharer sends it.
std::vector<byte> Tile(u8 column, u8 row, u32 colour, u8 version = 0)
{
    return {IMAGE_UPDATE, 0, column, row, version, 0, 0, 0, 128, 128, SHARING_ENCODING_SOLID,
            (byte)(colour >> 24), (byte)(colour >> 16), (byte)(colour >> 8), (byte)colour};
}

std::vector<byte> Info(u8 session, u8 sequence, u8 infoType, const std::vector<byte>& body)
{
    InfoMessage m;
    m.session = session;
    m.sequence = sequence;
    m.infoType = infoType;
    m.body = body;
    return Encode(m);
}

std::vector<byte> Name(const char* name)
{
    std::vector<byte> body(name, name + strlen(name));
    body.push_back(0);
    return body;
}

class ConferenceRelayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mux = IoMux::Create(false, 0, false);
        mux->SetClock(&clock);
        RelaySettings settings;
        settings.bitrate = 100000;
        settings.nextSessionId = [this] { return nextId++; };
        relay = std::make_unique<ConferenceRelay>(mux, settings, nullptr);
    }
    void TearDown() override
    {
        relay.reset();
        delete mux;
    }
    RelayPeer* Join(const char* name)
    {
        peers.push_back(std::make_unique<RelayPeer>(name, &conference));
        relay->ChannelAdded(peers.back().get());
        Pump();
        return peers.back().get();
    }
    // Lets every peer answer until nothing moves any more.
    void Pump()
    {
        for (bool moved = true; moved;) {
            moved = false;
            for (auto& p : peers) moved |= p->Answer(relay.get());
        }
    }
    // Advances the clock by ms in steps of 5, firing timers and pumping after each.
    void Pass(u64 ms)
    {
        for (u64 t = 0; t < ms; t += 5) {
            clock.Advance(5);
            mux->RefreshClock();
            mux->FireTimers();
            Pump();
        }
    }
    void ShareTwoBlocks(RelayPeer* sharer)
    {
        sharer->Send(relay.get(), Encode(CreateSessionMessage{CREATE_SESSION, 0, 256, 128, 0, {"Editor", "notes.txt", "Alice"}}));
        sharer->Send(relay.get(), Tile(0, 0, 0xff112233));
        sharer->Send(relay.get(), Tile(1, 0, 0xff445566));
        Pump();
    }

    FakeClock clock;
    IoMux* mux = nullptr;
    u8 nextId = 1;
    std::unique_ptr<ConferenceRelay> relay;
    std::vector<std::unique_ptr<RelayPeer>> peers;
};

std::vector<u32> Expected()
{
    std::vector<u32> p(256 * 128, 0xff112233);
    for (u32 y = 0; y < 128; y++)
        for (u32 x = 128; x < 256; x++) p[y * 256 + x] = 0xff445566;
    return p;
}

// A session of the sharer reaches the viewer at once and a late joiner when it joins: both
// rebuild the picture, follow the pointer under their own session ids, and a DELETE_SESSION
// that one of them never acknowledges is repeated 20 times, 25 ms apart.
TEST_F(ConferenceRelayTest, ForwardsToALateJoinerAndRepeatsAnUnansweredDelete)
{
    RelayPeer* sharer = Join("sharer");
    RelayPeer* early = Join("early");
    ShareTwoBlocks(sharer);
    ASSERT_EQ(early->Seen(CREATE_SESSION).size(), 1u);
    CreateSessionMessage create;
    ASSERT_TRUE(Decode(early->Seen(CREATE_SESSION)[0].bytes.data(), early->Seen(CREATE_SESSION)[0].bytes.size(), &create));
    EXPECT_EQ(create.session, 1) << "the relay's own id towards the viewer";
    EXPECT_EQ(create.description, (SessionDescription{"Editor", "notes.txt", "Alice"}));
    EXPECT_EQ(early->marked, (std::set<u8>{1}));
    Pass(25);
    EXPECT_EQ(early->Render(), Expected());

    RelayPeer* late = Join("late");
    Pass(25);
    EXPECT_EQ(late->Render(), Expected()) << "the late joiner gets the stored picture";
    EXPECT_EQ(late->Seen(CREATE_SESSION).size(), 1u);
    EXPECT_TRUE(sharer->Seen(CREATE_SESSION).empty()) << "nothing is offered back to the sharer";

    sharer->Send(relay.get(), {MOUSE_POSITION, 0, 0, 10, 0, 20, 3});
    Pump();
    ASSERT_EQ(early->Seen(MOUSE_POSITION).size(), 1u);
    EXPECT_EQ(early->Seen(MOUSE_POSITION)[0].bytes, (std::vector<byte>{MOUSE_POSITION, 1, 0, 10, 0, 20, 3}));
    ASSERT_EQ(late->Seen(MOUSE_POSITION).size(), 1u);
    EXPECT_EQ(late->Seen(MOUSE_POSITION)[0].bytes[1], 2);

    late->ackSessions = false;
    sharer->Send(relay.get(), {DELETE_SESSION, 0});
    Pump();
    EXPECT_EQ(relay->SharingSessions(), 0u);
    EXPECT_EQ(early->Seen(DELETE_SESSION).size(), 1u);
    Pass(1000);
    EXPECT_EQ(early->Seen(DELETE_SESSION).size(), 1u) << "acknowledged at once";
    EXPECT_EQ(late->Seen(DELETE_SESSION).size(), 21u) << "the first and 20 repetitions";
    EXPECT_EQ(relay->DeletingSessions(), 0u);
    EXPECT_TRUE(late->marked.empty());
}

// A viewer channel that goes while the relay still repeats DELETE_SESSIONs to it takes them
// along: nothing more is sent to the gone channel (its object is freed here), and the other
// viewer's repetitions go on.
TEST_F(ConferenceRelayTest, AViewerThatLeavesTakesItsPendingDeletesAlong)
{
    RelayPeer* sharer = Join("sharer");
    RelayPeer* leaving = Join("leaving");
    RelayPeer* staying = Join("staying");
    ShareTwoBlocks(sharer);
    Pass(25);
    leaving->ackSessions = false;
    staying->ackSessions = false;
    sharer->Send(relay.get(), {DELETE_SESSION, 0});
    Pump();
    Pass(100);
    ASSERT_EQ(relay->DeletingSessions(), 2u);
    ASSERT_GT(leaving->Seen(DELETE_SESSION).size(), 1u) << "the delete is being repeated";

    relay->ChannelRemoved(leaving);
    peers.erase(peers.begin() + 1);
    EXPECT_EQ(relay->DeletingSessions(), 1u) << "the staying viewer's";
    size_t repeated = staying->Seen(DELETE_SESSION).size();
    Pass(1000);
    EXPECT_EQ(staying->Seen(DELETE_SESSION).size(), 21u) << "after " << repeated << " before the other left";
    EXPECT_EQ(relay->DeletingSessions(), 0u);
}

// Info messages go through the relay both ways and are sent again every 20 ms until
// acknowledged, 20 sends at most: the viewer's name to the sharer, the sharer's control
// hand-over to the viewer it names (and to no other), the viewer's input to the sharer; a viewer
// that leaves is announced to the sharer as gone.
TEST_F(ConferenceRelayTest, RetransmitsUnacknowledgedInfoMessages)
{
    RelayPeer* sharer = Join("sharer");
    RelayPeer* bob = Join("bob");
    RelayPeer* carol = Join("carol");
    bob->remoteName = "Bob";
    carol->remoteName = "Carol";
    ShareTwoBlocks(sharer);

    sharer->ackInfo = false;
    bob->Send(relay.get(), Info(NotOwnerByte(1), 7, INFO_ADD_PARTICIPANT, Name("Bob")));
    Pump();
    ASSERT_EQ(bob->Seen(INFO_MESSAGE_ACK).size(), 1u);
    EXPECT_EQ(bob->Seen(INFO_MESSAGE_ACK)[0].bytes, (std::vector<byte>{INFO_MESSAGE_ACK, 1, 7})) << "129 answered with 1";
    std::vector<byte> added = Info(NotOwnerByte(0), 0, INFO_ADD_PARTICIPANT, Name("Bob"));
    ASSERT_EQ(sharer->Seen(INFO_MESSAGE).size(), 1u);
    EXPECT_EQ(sharer->Seen(INFO_MESSAGE)[0].bytes, added);
    bob->Send(relay.get(), Info(NotOwnerByte(1), 8, INFO_ADD_PARTICIPANT, Name("Bob")));
    Pump();
    EXPECT_EQ(sharer->Seen(INFO_MESSAGE).size(), 1u) << "the same name again says nothing new";
    Pass(1000);
    EXPECT_EQ(sharer->Seen(INFO_MESSAGE).size(), 20u) << "20 sends, then dropped";
    for (const RelayMessage& m : sharer->Seen(INFO_MESSAGE)) EXPECT_EQ(m.bytes, added);

    bob->ackInfo = false;
    std::vector<byte> give = {0, 0, 0, 42};
    std::string json = R"({"participant":"Bob"})";
    give.insert(give.end(), json.begin(), json.end());
    sharer->Send(relay.get(), Info(0, 3, INFO_GIVE_CONTROL_TO, give));
    Pump();
    ASSERT_EQ(sharer->Seen(INFO_MESSAGE_ACK).size(), 1u);
    EXPECT_EQ(sharer->Seen(INFO_MESSAGE_ACK)[0].bytes, (std::vector<byte>{INFO_MESSAGE_ACK, 128, 3}));
    Pass(1000);
    ASSERT_EQ(bob->Seen(INFO_MESSAGE).size(), 20u) << "20 sends, 20 ms apart, then dropped";
    EXPECT_EQ(bob->Seen(INFO_MESSAGE)[0].bytes, Info(1, 0, INFO_GIVE_CONTROL_TO, give));
    EXPECT_TRUE(carol->Seen(INFO_MESSAGE).empty()) << "control goes to the participant named";

    sharer->ackInfo = true;
    size_t before = sharer->Seen(INFO_MESSAGE).size();
    std::vector<byte> input = {0, 0, 0, 42};
    std::string key = R"({"mt":"keyboard","keyDown":"a","code":"KeyA"})";
    input.insert(input.end(), key.begin(), key.end());
    bob->Send(relay.get(), Info(NotOwnerByte(1), 9, INFO_INPUT_COMMAND, input));
    Pump();
    Pass(200);
    ASSERT_EQ(sharer->Seen(INFO_MESSAGE).size(), before + 1) << "acknowledged: sent once";
    EXPECT_EQ(sharer->Seen(INFO_MESSAGE).back().bytes, Info(NotOwnerByte(0), 1, INFO_INPUT_COMMAND, input));

    relay->ChannelRemoved(bob);
    Pump();
    EXPECT_EQ(sharer->Seen(INFO_MESSAGE).back().bytes, Info(NotOwnerByte(0), 2, INFO_REM_PARTICIPANT, Name("Bob")));
    EXPECT_EQ(relay->ForwardingSessions(), 1u) << "carol's";
}

// A sharer's tile or low-quality picture is kept for every later viewer: one of more than 64 KiB
// is dropped instead of stored, one of 64 KiB still goes on.
TEST_F(ConferenceRelayTest, StoresNoUpdateOfMoreThan64KiB)
{
    RelayPeer* sharer = Join("sharer");
    RelayPeer* viewer = Join("viewer");
    ShareTwoBlocks(sharer);
    Pass(25);
    struct Case {
        size_t size;
        bool forwarded;
    };
    u8 version = 1;
    for (const Case& c : {Case{65537, false}, Case{65536, true}}) {
        size_t tiles = viewer->Seen(IMAGE_UPDATE).size();
        std::vector<byte> tile = {IMAGE_UPDATE, 0, 0, 0, version++, 0, 0, 0, 128, 128, SHARING_ENCODING_PNG};
        tile.resize(tile.size() + c.size, 0x5a);
        sharer->Send(relay.get(), tile);
        Pass(25);
        ASSERT_EQ(viewer->Seen(IMAGE_UPDATE).size(), tiles + c.forwarded) << c.size << " bytes";
        if (c.forwarded) {
            EXPECT_EQ(viewer->Seen(IMAGE_UPDATE).back().bytes.size(), tile.size());
        }

        size_t announced = viewer->Seen(LOW_QUALITY_PICTURE_AVAILABLE).size();
        std::vector<byte> picture = {LOW_QUALITY_PICTURE, 0, 0};
        picture.resize(c.size, 0x5a);
        sharer->Send(relay.get(), picture);
        Pump();
        EXPECT_EQ(viewer->Seen(LOW_QUALITY_PICTURE_AVAILABLE).size(), announced + c.forwarded) << c.size << " bytes";
    }
}

// Two sharers that both number their session 0 are kept apart; messages the layout refuses are
// dropped without an answer and the relay goes on.
TEST_F(ConferenceRelayTest, KeepsSharersApartAndDropsMalformedMessages)
{
    RelayPeer* first = Join("first");
    RelayPeer* second = Join("second");
    RelayPeer* viewer = Join("viewer");
    ShareTwoBlocks(first);
    ShareTwoBlocks(second);
    EXPECT_EQ(relay->SharingSessions(), 2u);
    ASSERT_EQ(viewer->Seen(CREATE_SESSION).size(), 2u);
    first->Send(relay.get(), {MOUSE_POSITION, 0, 0, 1, 0, 2, 0});
    Pump();
    EXPECT_EQ(viewer->Seen(MOUSE_POSITION).size(), 1u);
    EXPECT_EQ(second->Seen(MOUSE_POSITION).size(), 1u) << "the first sharer's session is offered to the second";
    EXPECT_TRUE(first->Seen(MOUSE_POSITION).empty());

    const std::vector<std::vector<byte>> malformed = {
        {INFO_MESSAGE, 0x81, 1, 9, INFO_ADD_PARTICIPANT, 'x'},  // L beyond the message
        {INFO_MESSAGE, 0x81, 1, 0},                             // no info type
        {IMAGE_UPDATE, 0, 40, 0, 0, 0, 0, 0, 1, 1, 2, 0, 0, 0, 0},  // column outside the grid
        {UPDATE_SESSION, 0, 1},
        {CREATE_SESSION, 5},
        {MOUSE_MOVE, 0x81},
        {},
    };
    for (const std::vector<byte>& m : malformed) viewer->Send(relay.get(), m);
    for (const std::vector<byte>& m : malformed) first->Send(relay.get(), m);
    Pump();
    EXPECT_TRUE(viewer->Seen(INFO_MESSAGE_ACK).empty());
    EXPECT_EQ(relay->SharingSessions(), 2u);
    first->Send(relay.get(), {DELETE_SESSION, 0});
    Pump();
    EXPECT_EQ(relay->SharingSessions(), 1u);
}

}  // namespace

// The remote-control variant of a sharing channel against a scripted peer: the viewer's keyboard
// executed in sequence order with gaps, duplicates and a capped queue, what the web client sees
// and what control allows, the session's announcement and repairs, clipboard chunks.
#include "appsharing/variant/remote_control_variant.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "appsharing/remote_control/remote_control.h"
#include "appsharing/remote_control/remote_keyboard.h"
#include "appsharing/wire/clipboard_messages.h"
#include "appsharing/wire/info_messages.h"
#include "appsharing/wire/session_messages.h"
#include "appsharing/wire/sharing_json.h"
#include "sdk/common/loop/iomux.h"
#include "test/sdk/common/loop/loop_test_util.h"

namespace {

constexpr u32 token = 0x2a2a2a2a;
constexpr u8 viewerByte = 0x80;  // session 0 of this side, as the viewer names it

class Channel : public URemoteControlVariant, public URemoteControl, public URemoteKeyboard {
public:
    void SctpSend(const byte* data, size_t len, u32 tag) override { sent.push_back(std::vector<byte>(data, data + len)); }
    void NewPicture(u32 appId) override { newPictures++; }
    void RepairArea(u32 appId, int x, int y, int width, int height) override { repaired.push_back(x); }
    void VariantContainerTap(const byte* data, size_t len) override { tapped.push_back(std::vector<byte>(data, data + len)); }
    const char* VariantLocalName() override { return "Alice"; }
    bool VariantWindowPosition(u8 sessionId, SharedWindow* window) override
    {
        *window = SharedWindow{0, 0, 1920, 1080, 0};
        return sessionId == 0;
    }
    void VariantForceCapture(u8 sessionId) override { captures++; }
    bool VariantSharing() override { return sharing; }
    void VariantClipboard(const byte* data, size_t len) override { clipboard.assign((const char*)data, len); }
    void VariantClipboardAck(u8 idFlags, u8 index) override {}
    void VariantRemoteControlSharing(bool on) override {}
    void RemoteControlCloseComplete() override { closed = true; }
    void KeyboardEvent(int keyCode, bool keyDown) override { keys.push_back(keyCode); }

    // The sent messages of one type since the last call.
    std::vector<std::vector<byte>> Take(u8 type)
    {
        std::vector<std::vector<byte>> out;
        for (auto& m : sent)
            if (m[0] == type) out.push_back(m);
        sent.clear();
        return out;
    }

    std::vector<std::vector<byte>> sent, tapped;
    std::vector<int> keys, repaired;
    std::string clipboard;
    int newPictures = 0, captures = 0;
    bool sharing = false, closed = false;
};

std::vector<byte> Keyboard(u16 sequence, const char* key, u32 withToken = token)
{
    InfoKeyboardMessage m;
    m.session = viewerByte;
    m.sequence = sequence;
    m.token = withToken;
    m.json = std::string(R"({"mt":"keyboard","keyDown":")") + key + R"(","code":")" + key + R"("})";
    return Encode(m);
}

std::vector<byte> KeyboardStart(u8 infoSequence, u16 first)
{
    return Encode(Sequence16Info(viewerByte, infoSequence, INFO_KEYBOARD_MESSAGE_SEQ, first));
}

class VariantTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mux = IoMux::Create(false, 0, false);
        mux->SetClock(&clock);
        RemoteControlSetKeyboard(&channel);
        injector = IRemoteControl::Create(mux, &channel, nullptr);
        variant = std::make_unique<RemoteControlVariant>(mux, &channel, injector, 500, nullptr);
        variant->CreateRemoteControlSession(7, 0, "Editor", "notes.txt", "Alice");
        channel.sent.clear();
    }
    void TearDown() override
    {
        variant.reset();
        injector->Close();
        mux->SetClock(nullptr);
        {
            Watchdog watchdog(mux, 30);
            FnTimer poll(mux, [&](FnTimer* t) {
                if (channel.closed) mux->Shutdown();
                else t->Start(5);
            });
            poll.Start(5);
            mux->Run();
        }
        delete injector;
        RemoteControlSetKeyboard(nullptr);
        delete mux;
    }
    void Receive(const std::vector<byte>& m) { variant->RemoteControlMessageRecv(m.data(), m.size()); }
    void Grant(u32 t)
    {
        std::string json = ParticipantJson("Bob");
        std::vector<byte> give = Encode(TokenInfo(0, 0, INFO_GIVE_CONTROL_TO, t, json));
        variant->RemoteControlUiMessageRecv(give.data(), give.size());
        channel.sent.clear();
    }
    // The keyboard sequences acknowledged since the last call.
    std::vector<int> Acked()
    {
        std::vector<int> seqs;
        for (const auto& m : channel.Take(INFO_KEYBOARD_MESSAGE_ACK)) {
            EXPECT_EQ(m[1], 0) << "the viewer's byte with bit 7 inverted";
            seqs.push_back(m[2] << 8 | m[3]);
        }
        return seqs;
    }
    void Pass(u64 ms)
    {
        clock.Advance(ms);
        mux->RefreshClock();
        mux->FireTimers();
    }

    FakeClock clock;
    IoMux* mux = nullptr;
    Channel channel;
    IRemoteControl* injector = nullptr;
    std::unique_ptr<RemoteControlVariant> variant;
};

// Keyboard messages run in sequence order from the start the viewer announced: early ones wait
// and are acknowledged once on arrival, old and repeated ones are acknowledged and not run, a
// wrong token takes the sequence without running, a second start changes nothing, and a queue
// of early messages that is full drops (without acknowledging) what comes beyond it.
TEST_F(VariantTest, KeyboardRunsInSequenceOrderWithGaps)
{
    Grant(token);
    Receive(Keyboard(1, "Tab"));
    EXPECT_TRUE(Acked().empty()) << "no start announced yet";
    Receive(KeyboardStart(0, 1));
    EXPECT_EQ(channel.tapped.size(), 1u) << "the web client sees the start and acknowledges it";

    struct Step {
        u16 sequence;
        const char* key;
        u32 token;
        std::vector<int> keys;  // run by this arrival
        std::vector<int> acked;
    };
    const std::vector<Step> steps = {
        {1, "Tab", token, {48}, {1}},
        {3, "Escape", token, {}, {3}},
        {2, "Return", token, {36, 53}, {2}},
        {3, "Escape", token, {}, {3}},   // already run
        {2, "Return", token, {}, {2}},   // old
        {5, "F1", token, {}, {5}},
        {5, "F1", token, {}, {5}},       // already waiting
        {4, "F2", 0x1234, {122}, {4}},   // wrong token: taken, not run; 5 follows
        {6, "F3", token, {99}, {6}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.sequence);
        channel.keys.clear();
        Receive(Keyboard(s.sequence, s.key, s.token));
        EXPECT_EQ(channel.keys, s.keys);
        EXPECT_EQ(Acked(), s.acked);
    }
    Receive(KeyboardStart(1, 100));
    channel.keys.clear();
    Receive(Keyboard(7, "F4"));
    EXPECT_EQ(channel.keys, (std::vector<int>{118})) << "a second start does not reset the sequence";

    // 8 missing: 9.. wait, up to the cap; beyond it nothing is acknowledged.
    Acked();
    const u16 cap = (u16)RemoteControlVariant::maxQueuedKeys;
    for (u16 s = 9; s < 9 + cap + 5; s++) Receive(Keyboard(s, "Home"));
    EXPECT_EQ(variant->QueuedKeys(), (size_t)cap);
    EXPECT_EQ(Acked().size(), (size_t)cap);
    channel.keys.clear();
    Receive(Keyboard(8, "End"));
    EXPECT_EQ(channel.keys.size(), (size_t)cap + 1);
    EXPECT_EQ(variant->QueuedKeys(), 0u);
    channel.keys.clear();
    Receive(Keyboard(9 + cap, "Home"));
    EXPECT_EQ(channel.keys.size(), 1u) << "the viewer's resend of a dropped message runs";
}

// What the web client sees and what control allows: hand-over messages only when they name the
// local participant, input only with the granted token (and nothing after TakeControl); messages
// for unknown sessions, of 65,536 bytes, or that the layout refuses are dropped.
TEST_F(VariantTest, ControlDecidesWhatRunsAndWhatTheWebClientSees)
{
    std::string mouse = R"({"mt":"mouse","x":3,"y":4,"leftDown":true})";
    auto input = [&](u8 seq, u32 t) { return Encode(TokenInfo(viewerByte, seq, INFO_INPUT_COMMAND, t, mouse)); };
    Receive(input(1, token));
    EXPECT_TRUE(channel.tapped.empty()) << "no control granted";
    EXPECT_EQ(channel.Take(INFO_MESSAGE_ACK).size(), 1u) << "what the web client does not see the channel acknowledges";
    Grant(token);
    Receive(input(2, token));
    EXPECT_EQ(channel.tapped.size(), 1u);
    EXPECT_EQ(channel.captures, 0) << "a left-down captures nothing at once";
    Receive(input(3, 7));
    EXPECT_EQ(channel.tapped.size(), 1u) << "wrong token";
    EXPECT_EQ(channel.Take(INFO_MESSAGE_ACK).size(), 1u);

    u8 seq = 4;
    for (const char* who : {"Alice", "Carol"}) {
        channel.tapped.clear();
        Receive(Encode(TokenInfo(1, seq++, INFO_GIVE_CONTROL_TO, token, ParticipantJson(who))));
        EXPECT_EQ(channel.tapped.size(), std::string(who) == "Alice" ? 1u : 0u) << who;
    }
    std::vector<byte> take = Encode(TokenInfo(0, 1, INFO_TAKE_CONTROL, 0, ParticipantJson("Bob")));
    variant->RemoteControlUiMessageRecv(take.data(), take.size());
    EXPECT_FALSE(variant->ControlGranted());
    EXPECT_EQ(channel.Take(INFO_MESSAGE).size(), 1u) << "the web client's message goes to the peer";

    channel.tapped.clear();
    channel.sent.clear();
    std::vector<byte> huge(65536, 0);
    huge[0] = INFO_MESSAGE;
    InfoKeyboardMessage unknownSession;
    unknownSession.session = 0x85;
    for (const std::vector<byte>& m : {Encode(unknownSession), huge,
                                       std::vector<byte>{INFO_MESSAGE, viewerByte, 9, 40, 0}, std::vector<byte>{7, 0}}) {
        Receive(m);
    }
    EXPECT_TRUE(channel.tapped.empty());
    EXPECT_TRUE(channel.sent.empty());
}

// An info message is told from its repetition by the sequence of the latest one: each input
// command runs once, however late in the session it is repeated.
TEST_F(VariantTest, RepeatedInfoMessagesRunOnce)
{
    const std::string up = R"({"mt":"mouse","x":3,"y":4,"leftUp":true})";
    Grant(token);
    for (u8 seq : {1, 2, 2, 3, 3}) Receive(Encode(TokenInfo(viewerByte, seq, INFO_INPUT_COMMAND, token, up)));
    EXPECT_EQ(channel.captures, 3) << "one capture for each command that ran";
}

// The session asks for a picture every 500 ms until it has a size, then announces itself every
// 100 ms until acknowledged; a lost-sequence report repairs the blocks still among the last
// 1,025 sent.
TEST_F(VariantTest, SessionIsAnnouncedAndRepairsKnownBlocks)
{
    Pass(500);
    EXPECT_EQ(channel.newPictures, 1);
    variant->UpdateResolution(800, 600, 7);
    std::vector<std::vector<byte>> creates = channel.Take(RCP_CREATE_SESSION);
    ASSERT_EQ(creates.size(), 1u);
    CreateSessionMessage m;
    ASSERT_TRUE(Decode(creates[0].data(), creates[0].size(), &m));
    EXPECT_EQ(m.width, 800);
    EXPECT_EQ(m.description, (SessionDescription{"Editor", "notes.txt", "Alice"}));
    Pass(100);
    EXPECT_EQ(channel.Take(RCP_CREATE_SESSION).size(), 1u);
    Receive(Encode(SessionMessage{CREATE_SESSION_ACK, viewerByte}));
    Pass(300);
    EXPECT_TRUE(channel.Take(RCP_CREATE_SESSION).empty());

    RemoteControlSession* session = variant->Session(0);
    ASSERT_NE(session, nullptr);
    for (int i = 0; i < 1026; i++) session->AddBlockMessage((u16)i, i, 0, 16, 16);
    Receive(Encode(LostSequenceInfo(viewerByte, 1, LostSequence{0, 3})));
    EXPECT_EQ(channel.repaired, (std::vector<int>{1, 2})) << "block 0 is no longer kept";

    variant->RemoveRemoteControlSession(7);
    EXPECT_EQ(channel.Take(DELETE_SESSION).size(), 1u);
    EXPECT_TRUE(variant->RepeatDeletes());
    Receive(Encode(SessionMessage{DELETE_SESSION_ACK, viewerByte}));
    EXPECT_EQ(variant->Sessions(), 0u);
    EXPECT_FALSE(variant->RepeatDeletes());
}

// A clipboard in chunks is put together and handed on, each chunk acknowledged; while this side
// shares, chunks are acknowledged and dropped; a chunk without its first is dropped.
TEST_F(VariantTest, ClipboardChunksArePutTogether)
{
    std::string text(1185, 'x');
    text[1184] = 'y';
    for (bool sharing : {false, true}) {
        channel.sharing = sharing;
        channel.clipboard.clear();
        std::vector<std::vector<byte>> chunks = ClipboardChunks((const byte*)text.data(), text.size(), 1);
        ASSERT_EQ(chunks.size(), 2u);
        Receive(chunks[1]);
        EXPECT_TRUE(channel.clipboard.empty());
        for (const std::vector<byte>& c : chunks) Receive(c);
        EXPECT_EQ(channel.clipboard, sharing ? std::string() : text);
        std::vector<std::vector<byte>> acks = channel.Take(CLIPBOARD_UPDATE_ACK);
        ASSERT_EQ(acks.size(), 3u);
        EXPECT_EQ(acks[0], (std::vector<byte>{CLIPBOARD_UPDATE_ACK, 128, chunks[1][2], 1}));
    }
}

}  // namespace

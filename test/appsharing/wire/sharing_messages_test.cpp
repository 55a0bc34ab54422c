// The sharing messages against bytes written out by hand from their layout: each case is built,
// compared byte for byte, read back and compared field by field.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "appsharing/wire/clipboard_messages.h"
#include "appsharing/wire/image_messages.h"
#include "appsharing/wire/info_messages.h"
#include "appsharing/wire/pointer_messages.h"
#include "appsharing/wire/session_messages.h"
#include "appsharing/wire/sharing_message.h"

namespace {

std::vector<byte> Hex(const std::string& hex)
{
    std::vector<byte> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        if (hex[i] == ' ') {
            i--;
            continue;
        }
        out.push_back((byte)std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return out;
}

std::vector<byte> Bytes(const std::string& text) { return std::vector<byte>(text.begin(), text.end()); }

std::vector<byte> Cat(std::vector<byte> a, const std::vector<byte>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Built equals the wire bytes, and reading the wire bytes and building again gives them back.
template <class M>
void ExpectWire(const M& m, const std::vector<byte>& wire)
{
    EXPECT_EQ(Encode(m), wire);
    M back;
    size_t failedAt = 0;
    ASSERT_TRUE(Decode(wire.data(), wire.size(), &back, &failedAt)) << "refused at " << failedAt;
    EXPECT_EQ(Encode(back), wire);
    size_t at = 0;
    EXPECT_EQ(CheckSharingMessage(wire.data(), wire.size(), &at), SharingCheck::Valid);
}

}  // namespace

TEST(SharingMessages, SessionMessagesMatchTheirLayout)
{
    CreateSessionMessage bare;
    bare.session = 3;
    bare.width = 1920;
    bare.height = 1080;
    ExpectWire(bare, Hex("00 03 0780 0438"));

    CreateSessionMessage named = bare;
    named.description.name = "Editor";
    named.description.description = "notes \"1\"";
    named.description.sender = "Ann";
    ExpectWire(named, Cat(Hex("00 03 0780 0438"),
                          Bytes(R"({"name":"Editor","description":"notes \"1\"","sender":"Ann"})")));

    CreateSessionMessage rcp = named;
    rcp.type = RCP_CREATE_SESSION;
    rcp.nextBlockSequence = 0x1234;
    ExpectWire(rcp, Cat(Hex("42 03 0780 0438 1234"),
                        Bytes(R"({"name":"Editor","description":"notes \"1\"","sender":"Ann"})")));

    // A description short of a key travels without its JSON.
    CreateSessionMessage partial = bare;
    partial.description.name = "Editor";
    EXPECT_EQ(Encode(partial), Hex("00 03 0780 0438"));

    ExpectWire(SessionMessage{DELETE_SESSION, 5}, Hex("02 05"));
    ExpectWire(UpdateSessionMessage{UPDATE_SESSION_ACK, 133, 800, 600}, Hex("05 85 0320 0258"));
}

TEST(SharingMessages, ReceivedDescriptionKeepsTheKeysItHas)
{
    std::vector<byte> wire = Cat(Hex("00 07 0010 0020"), Bytes(R"({"sender":"Bo","extra":1})"));
    CreateSessionMessage m;
    ASSERT_TRUE(Decode(wire.data(), wire.size(), &m));
    EXPECT_EQ(m.description.sender, "Bo");
    EXPECT_FALSE(m.description.name);
    // Text that is no JSON leaves a session without a description rather than no session.
    wire = Cat(Hex("00 07 0010 0020"), Bytes("{\"name\":"));
    ASSERT_TRUE(Decode(wire.data(), wire.size(), &m));
    EXPECT_EQ(m.session, 7);
    EXPECT_EQ(m.description, SessionDescription{});
}

TEST(SharingMessages, PictureAndPointerMessagesMatchTheirLayout)
{
    byte pixel[] = {0xff, 0x10, 0x20, 0x30};
    ImageUpdateMessage solid;
    solid.session = 1;
    solid.column = 29;
    solid.row = 16;
    solid.version = 7;
    solid.update = 0;
    solid.x = 8;
    solid.y = 16;
    solid.width = 120;
    solid.height = 112;
    solid.encoding = SHARING_ENCODING_SOLID;
    solid.data = pixel;
    solid.dataSize = sizeof(pixel);
    std::vector<byte> wire = Hex("06 01 1d 10 07 00 08 10 78 70 02 ff102030");
    EXPECT_EQ(wire.size(), 15u);
    ExpectWire(solid, wire);

    byte png[] = {0x89, 'P', 'N', 'G'};
    LowQualityPictureMessage low{2, 1, png, sizeof(png)};
    ExpectWire(low, Hex("0c 02 01 89504e47"));
    ExpectWire(MousePositionMessage{4, 300, 200, 9}, Hex("08 04 012c 00c8 09"));
    ExpectWire(MouseCursorMessage{4, 2}, Hex("11 04 02"));
    ExpectWire(MouseMoveMessage{132, 0xdeadbeef, 10, 20}, Hex("09 84 deadbeef 000a 0014"));
}

TEST(SharingMessages, InfoMessagesMatchTheirLayout)
{
    ExpectWire(ParticipantInfo(1, 9, INFO_ADD_PARTICIPANT, "Ann"), Hex("0a 01 09 05 00 416e6e00"));
    InfoMessage give = TokenInfo(129, 10, INFO_GIVE_CONTROL_TO, 0x01020304, ParticipantJson("Bo"));
    ExpectWire(give, Cat(Hex("0a 81 0a 19 02 01020304"), Bytes(R"({"participant":"Bo"})")));
    ExpectWire(Sequence16Info(1, 2, INFO_KEYBOARD_MESSAGE_SEQ, 0x0102), Hex("0a 01 02 03 07 0102"));
    ExpectWire(LostSequenceInfo(1, 3, {0x03ff, 4}), Hex("0a 01 03 04 41 03ff 04"));
    ExpectWire(InfoMessageAck{AnswerByte(129), 10}, Hex("0b 01 0a"));

    InfoTokenBody body;
    ASSERT_TRUE(ReadInfoTokenBody(give, &body));
    EXPECT_EQ(body.token, 0x01020304u);
    std::string participant;
    ASSERT_TRUE(ReadParticipant(body.json.data(), body.json.size(), &participant));
    EXPECT_EQ(participant, "Bo");

    InfoKeyboardMessage key;
    key.session = 130;
    key.sequence = 513;
    key.token = 7;
    key.json = R"({"mt":"keyboard"})";
    ExpectWire(key, Cat(Hex("0f 82 0201 00 00000007"), Bytes(key.json)));
    ExpectWire(InfoKeyboardMessageAck{2, 513}, Hex("10 02 0201"));
}

TEST(SharingMessages, InfoBodiesAreReadWithinTheirCount)
{
    // Bytes behind the count are not part of the body; a name without its NUL ends with the body.
    std::vector<byte> wire = Hex("0a 01 09 03 00 416e 6e00");
    InfoMessage m;
    ASSERT_TRUE(Decode(wire.data(), wire.size(), &m));
    EXPECT_EQ(InfoParticipantName(m), "An");
    // An input command of exactly nine bytes carries a token and no command.
    wire = Hex("0a 81 01 05 05 00000001");
    ASSERT_TRUE(Decode(wire.data(), wire.size(), &m));
    InfoTokenBody body;
    ASSERT_TRUE(ReadInfoTokenBody(m, &body));
    EXPECT_TRUE(body.json.empty());
    // Info type 9 is read like any other; what it means is for the protocol logic.
    wire = Hex("0a 01 01 01 09");
    ASSERT_TRUE(Decode(wire.data(), wire.size(), &m));
    EXPECT_EQ(m.infoType, 9);
    // A token body or sequence that the count leaves out is not read.
    wire = Hex("0a 01 01 03 02 0102 03040506");
    ASSERT_TRUE(Decode(wire.data(), wire.size(), &m));
    EXPECT_FALSE(ReadInfoTokenBody(m, &body));
    LostSequence lost;
    EXPECT_FALSE(ReadInfoLostSequence(m, &lost));
}

TEST(SharingMessages, AnswersInvertBitSevenOfTheSessionByte)
{
    EXPECT_EQ(AnswerByte(5), 133);
    EXPECT_EQ(AnswerByte(133), 5);
    EXPECT_EQ(NotOwnerByte(5), 133);
    EXPECT_EQ(SessionIdOf(133), 5);
    EXPECT_TRUE(SentByOwner(127));
    EXPECT_FALSE(SentByOwner(128));
    byte chunk[] = {CLIPBOARD_UPDATE, 0, 0xc1, 0};
    EXPECT_EQ(Encode(AnswerClipboardChunk(chunk)), Hex("13 80 c1 00"));
}

TEST(SharingMessages, SendSequenceWrapsAfter1023AndTagsFollowTheirMessage)
{
    SendSequence s;
    for (int i = 0; i < 1023; i++) s.Take();
    EXPECT_EQ(s.Take(), 1023);
    EXPECT_EQ(s.Take(), 0);

    std::vector<byte> update = Hex("06 81 00 00 00 00 00 00 01 01 02 00000000");
    EXPECT_EQ(MessageSendTag(update.data(), update.size(), 1023), 0x068103ffu);
    EXPECT_EQ(SendTagSession(0x068103ff), 0x81);
    EXPECT_EQ(SendTagSequence(0x068103ff), 1023);
    std::vector<byte> chunk = Hex("12 00 c1 00 00000000 00000000 00000000");
    EXPECT_EQ(MessageSendTag(chunk.data(), chunk.size(), 5), 0x1200c100u);
    std::vector<byte> blocks = Hex("40 03 0102");
    EXPECT_EQ(MessageSendTag(blocks.data(), blocks.size(), 5), 0x40030102u);
}

TEST(SharingMessages, ClipboardTravelsInChunksOf1184Bytes)
{
    struct Case {
        size_t length;
        std::vector<size_t> chunkSizes;
    };
    for (const Case& c : {Case{0, {16}}, Case{1184, {1200}}, Case{1185, {1200, 17}}, Case{65536, {}},
                          Case{65537, {}}}) {
        SCOPED_TRACE(c.length);
        std::vector<byte> text(c.length);
        for (size_t i = 0; i < text.size(); i++) text[i] = (byte)(i * 7);
        std::vector<std::vector<byte>> chunks = ClipboardChunks(text.data(), text.size(), 65);
        if (c.length > 65536) {
            EXPECT_TRUE(chunks.empty());
            continue;
        }
        if (c.length == 65536) {
            EXPECT_EQ(chunks.size(), 56u);
        }
        for (size_t i = 0; i < c.chunkSizes.size(); i++) EXPECT_EQ(chunks[i].size(), c.chunkSizes[i]);
        std::vector<byte> joined;
        for (size_t i = 0; i < chunks.size(); i++) {
            ClipboardChunk m;
            ASSERT_TRUE(Decode(chunks[i].data(), chunks[i].size(), &m));
            EXPECT_EQ(m.clipboardId, 1);  // the low 6 bits of 65
            EXPECT_EQ(m.index, i);
            EXPECT_EQ(m.first, i == 0);
            EXPECT_EQ(m.last, i + 1 == chunks.size());
            EXPECT_EQ(m.total, c.length);
            EXPECT_EQ(m.offset, joined.size());
            joined.insert(joined.end(), m.data, m.data + m.dataSize);
        }
        EXPECT_EQ(joined, text);
    }
    std::vector<std::vector<byte>> one = ClipboardChunks((const byte*)"hi", 2, 1);
    EXPECT_EQ(one[0], Hex("12 00 c1 00 00000002 00000000 00000002 6869"));
}

TEST(SharingMessages, ImageBlocksArePackedWithin1199Bytes)
{
    std::vector<byte> small(300, 0x11), large(1500, 0x22);
    byte pixel[] = {1, 2, 3, 4};
    std::vector<RcpImageBlock> blocks;
    for (int i = 0; i < 5; i++) {
        RcpImageBlock b;
        b.session = 4;
        b.sequence = (u16)(65534 + i);
        b.x = (u16)(i * 64);
        b.width = b.height = 64;
        b.encoding = i == 2 ? SHARING_ENCODING_SOLID : SHARING_ENCODING_PNG;
        b.subType = i == 2 ? 0 : 3;  // a solid colour has none
        b.flags = 2;
        b.value = 0x0102;
        b.data = i == 2 ? pixel : i == 4 ? large.data() : small.data();
        b.dataSize = i == 2 ? 4 : i == 4 ? large.size() : small.size();
        blocks.push_back(b);
    }
    // 321 + 321 + 21 + 321 fit in one message; the large block travels alone.
    std::vector<std::vector<byte>> messages = PackRcpImageBlocks(blocks);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].size(), 984u);
    EXPECT_EQ(messages[0][0], RCP_IMAGE_BLOCKS);
    EXPECT_EQ(messages[1].size(), 17u + 1500u);
    EXPECT_EQ(messages[1][0], RCP_IMAGE_BLOCK);
    std::vector<RcpImageBlock> back;
    for (const std::vector<byte>& wire : messages) {
        RcpImageBlocksMessage m;
        ASSERT_TRUE(Decode(wire.data(), wire.size(), &m));
        back.insert(back.end(), m.blocks.begin(), m.blocks.end());
    }
    EXPECT_EQ(back, blocks);
    // A solid block alone is a record of 21 bytes.
    RcpImageBlocksMessage alone{{blocks[2]}};
    EXPECT_EQ(Encode(alone), Hex("40 04 0000 0080 0000 0040 0040 02 00 02 0102 01020304"));
}

TEST(SharingMessages, MalformedMessagesAreRefusedAtTheirFault)
{
    struct Case {
        const char* what;
        std::string hex;
        size_t failedAt;
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"CREATE_SESSION short of its height", "00 01 0010 00", 4},
        {"RCP_CREATE_SESSION short of its block sequence", "42 01 0010 0010 00", 6},
        {"two-byte message of one byte", "01", 1},
        {"UPDATE_SESSION_ACK short", "05 85 0010 00", 4},
        {"IMAGE_UPDATE header short", "06 00 00 00 00 00 00 00 01 01", 10},
        {"IMAGE_UPDATE column 30", "06 00 1e 00 00 00 00 00 01 01 00 89", 2},
        {"IMAGE_UPDATE row 17", "06 00 00 11 00 00 00 00 01 01 00 89", 3},
        {"IMAGE_UPDATE tile past the largest block", "06 00 00 00 00 00 80 00 80 01 00 89", 8},
        {"IMAGE_UPDATE empty tile", "06 00 00 00 00 00 00 00 01 00 00 89", 9},
        {"IMAGE_UPDATE unknown encoding", "06 00 00 00 00 00 00 00 01 01 03 89", 10},
        {"IMAGE_UPDATE solid colour of 5 bytes", "06 00 00 00 00 00 00 00 01 01 02 0102030405", 11},
        {"MOUSE_MOVE short", "09 80 00000001 0001 00", 8},
        {"MOUSE_POSITION short", "08 00 0001 0001", 6},
        {"INFO_MESSAGE of 4 bytes", "0a 00 01 01", 4},
        {"INFO_MESSAGE count past the end", "0a 00 01 04 00 4142", 3},
        {"INFO_MESSAGE count of 0", "0a 00 01 00 00", 3},
        {"INFO_MESSAGE_ACK short", "0b 80", 2},
        {"LOW_QUALITY_PICTURE short", "0c 00", 2},
        {"INFO_KEYBOARD_MESSAGE short of its token", "0f 80 0001 00 000000", 5},
        {"MOUSE_CURSOR short", "11 00", 2},
        {"CLIPBOARD_UPDATE of 15 bytes", "12 00 c1 00 00000001 00000000 000000", 12},
        {"CLIPBOARD_UPDATE chunk past the message", "12 00 c1 00 00000003 00000000 00000003 4142", 12},
        {"CLIPBOARD_UPDATE total over 65536", "12 00 c1 00 00010001 00000000 00000001 41", 4},
        {"CLIPBOARD_UPDATE chunk past the total", "12 00 c1 00 00000002 00000001 00000002 4142", 8},
        {"CLIPBOARD_UPDATE offset wrapping", "12 00 c1 00 00000002 ffffffff 00000002 4142", 8},
        {"CLIPBOARD_UPDATE_ACK short", "13 80 c1", 3},
        {"RCP block header short", "40 01 0001 0000 0000 0010 0010 00 00 00 00", 15},
        {"RCP solid block short of its pixel", "40 01 0001 0000 0000 0010 0010 02 00 00 0000 010203", 17},
        {"RCP solid block with bytes behind", "40 01 0001 0000 0000 0010 0010 02 00 00 0000 01020304 05", 21},
        {"RCP block unknown encoding", "40 01 0001 0000 0000 0010 0010 07 00 00 0000 01020304", 12},
        {"RCP blocks data length past the end",
         "41 01 0001 0000 0000 0010 0010 00 00 00 0000 00000003 4142", 21},
        {"RCP blocks of two types",
         "41 01 0001 0000 0000 0010 0010 02 00 00 0000 01020304 40 01 0002 0000 0000 0010 0010 02 00 00 0000 01020304",
         21},
        {"RCP blocks of two sessions",
         "41 01 0001 0000 0000 0010 0010 02 00 00 0000 01020304 41 02 0002 0000 0000 0010 0010 02 00 00 0000 01020304",
         22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<byte> wire = Hex(c.hex);
        size_t failedAt = 99;
        EXPECT_EQ(CheckSharingMessage(wire.data(), wire.size(), &failedAt), SharingCheck::Malformed);
        EXPECT_EQ(failedAt, c.failedAt);
    }
    size_t failedAt = 0;
    byte seven[] = {7, 0};
    EXPECT_EQ(CheckSharingMessage(seven, sizeof(seven), &failedAt), SharingCheck::Unknown);
}

TEST(SharingMessages, TileOfTheCaptureSideTravelsAndComesBackWhole)
{
    ImageUpdate u;
    u.column = 3;
    u.row = 2;
    u.x = 100;
    u.y = 0;
    u.width = 155;  // a last-column block holds up to 255 pixels
    u.height = 128;
    u.version = 200;
    u.update = 4;
    u.coder = IMAGE_CODER_JPEG;
    u.size = 3;
    u.data = (byte*)malloc(3);
    memcpy(u.data, "\xff\xd8\xff", 3);
    ImageUpdateMessage m;
    ASSERT_TRUE(MessageFromImageUpdate(0x85, u, &m));
    std::vector<byte> wire = Encode(m);
    ASSERT_EQ(wire.size(), 14u);
    ImageUpdateMessage read;
    ASSERT_TRUE(Decode(wire.data(), wire.size(), &read));
    ImageUpdate* back = ImageUpdateFromMessage(read);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->column, 3u);
    EXPECT_EQ(back->row, 2u);
    EXPECT_EQ(back->x, 100);
    EXPECT_EQ(back->width, 155);
    EXPECT_EQ(back->version, 200u);
    EXPECT_EQ(back->update, 4u);
    EXPECT_EQ(back->coder, (u32)IMAGE_CODER_JPEG);
    ASSERT_EQ(back->size, 3u);
    EXPECT_EQ(memcmp(back->data, u.data, 3), 0);
    delete back;
    u.width = 156;
    EXPECT_FALSE(MessageFromImageUpdate(0x85, u, &m));
}

#pragma once
// INFO_MESSAGE and its answer, the bodies of its info types, and the variant's
// INFO_KEYBOARD_MESSAGE with its answer.
#include <string>
#include <vector>

#include "appsharing/wire/sharing_codec.h"
#include "appsharing/wire/sharing_message.h"

// INFO_MESSAGE (10): byte 3 counts the info type and the body. A count of 0 (no room for the
// info type) or past the message's end is refused; bytes behind the counted ones are ignored.
struct InfoMessage {
    static constexpr size_t maxBody = 254;  // the count is one byte and includes the info type
    u8 session = 0;
    u8 sequence = 0;
    u8 infoType = 0;
    std::vector<byte> body;

    static bool Read(ByteReader& r, InfoMessage* m);
    size_t Size() const { return 5 + body.size(); }
    bool Write(ByteWriter& w) const;  // false for a body of more than 254 bytes
};

// INFO_MESSAGE_ACK (11): the answered session byte inverted in bit 7, and its info sequence.
struct InfoMessageAck {
    u8 session = 0;
    u8 sequence = 0;

    static bool Read(ByteReader& r, InfoMessageAck* m);
    size_t Size() const { return 3; }
    bool Write(ByteWriter& w) const;
};

// The info types that carry the viewer's pointer and keyboard input.
constexpr bool IsInputCommand(u8 infoType) { return infoType == INFO_INPUT_COMMAND || infoType == INFO_INPUT_COMMAND_2; }

// AddParticipant and RemParticipant: the display name up to its NUL (or the body's end).
std::string InfoParticipantName(const InfoMessage& m);
InfoMessage ParticipantInfo(u8 session, u8 sequence, u8 infoType, const std::string& name);

// GiveControlTo, TakeControl and the input commands: a 4-byte token, then a JSON text (empty
// when the body holds the token alone). False when the body is shorter than the token.
struct InfoTokenBody {
    u32 token = 0;
    std::string json;
};
bool ReadInfoTokenBody(const InfoMessage& m, InfoTokenBody* body);
InfoMessage TokenInfo(u8 session, u8 sequence, u8 infoType, u32 token, const std::string& json);

// INFO_KEYBOARD_MESSAGE_SEQ, RCP_IGNORE_INFO_KEYBOARD_MESSAGE_SEQ (a 16-bit sequence),
// RCP_IGNORE_INFO_MESSAGE_SEQ (an 8-bit one) and RCP_LOST_SEQUENCE (first lost block sequence
// and the number lost); false when the body is too short.
bool ReadInfoSequence16(const InfoMessage& m, u16* sequence);
bool ReadInfoSequence8(const InfoMessage& m, u8* sequence);
struct LostSequence {
    u16 first = 0;
    u8 count = 0;
};
bool ReadInfoLostSequence(const InfoMessage& m, LostSequence* lost);
InfoMessage Sequence16Info(u8 session, u8 sequence, u8 infoType, u16 value);
InfoMessage LostSequenceInfo(u8 session, u8 sequence, LostSequence lost);

// INFO_KEYBOARD_MESSAGE (15): keyboard sequence, control token and a JSON keyboard command.
struct InfoKeyboardMessage {
    u8 session = 0;
    u16 sequence = 0;
    u8 reserved = 0;  // byte 4, not interpreted
    u32 token = 0;
    std::string json;

    static bool Read(ByteReader& r, InfoKeyboardMessage* m);
    size_t Size() const { return 9 + json.size(); }
    bool Write(ByteWriter& w) const;
};

// INFO_KEYBOARD_MESSAGE_ACK (16): the session byte inverted in bit 7, the sequence as received.
struct InfoKeyboardMessageAck {
    u8 session = 0;
    u16 sequence = 0;

    static bool Read(ByteReader& r, InfoKeyboardMessageAck* m);
    size_t Size() const { return 4; }
    bool Write(ByteWriter& w) const;
};

#pragma once
// The application-sharing messages as they travel on the sharing data channel: one message per
// data-channel message, byte 0 the type, byte 1 the session byte, big-endian fields. What every
// message shares lives here: the type and info-type numbers, the session byte, the send
// sequence and the send tag. Readers check every length, count and offset a peer sends before
// they use it and never log; a receiver drops what they refuse and logs it with
// SharingMessageName.
#include <cstddef>

#include "sdk/common/base/types.h"

enum : u8 {
    CREATE_SESSION = 0,
    CREATE_SESSION_ACK = 1,
    DELETE_SESSION = 2,
    DELETE_SESSION_ACK = 3,
    UPDATE_SESSION = 4,
    UPDATE_SESSION_ACK = 5,
    IMAGE_UPDATE = 6,
    MOUSE_POSITION = 8,
    MOUSE_MOVE = 9,
    INFO_MESSAGE = 10,
    INFO_MESSAGE_ACK = 11,
    LOW_QUALITY_PICTURE = 12,
    LOW_QUALITY_PICTURE_AVAILABLE = 13,
    PICTURE_REQUEST = 14,
    INFO_KEYBOARD_MESSAGE = 15,
    INFO_KEYBOARD_MESSAGE_ACK = 16,
    MOUSE_CURSOR = 17,
    CLIPBOARD_UPDATE = 18,
    CLIPBOARD_UPDATE_ACK = 19,
    RCP_IMAGE_BLOCK = 64,   // a message with one block
    RCP_IMAGE_BLOCKS = 65,  // a message with several
    RCP_CREATE_SESSION = 66,
};

// The info type, byte 4 of an INFO_MESSAGE.
enum : u8 {
    INFO_ADD_PARTICIPANT = 0,
    INFO_REM_PARTICIPANT = 1,
    INFO_GIVE_CONTROL_TO = 2,
    INFO_TAKE_CONTROL = 3,
    INFO_REQUEST_CONTROL = 4,
    INFO_INPUT_COMMAND = 5,
    INFO_INPUT_COMMAND_2 = 6,
    INFO_KEYBOARD_MESSAGE_SEQ = 7,
    INFO_RCP_NEW_PICTURE = 64,
    INFO_RCP_LOST_SEQUENCE = 65,
    INFO_RCP_IGNORE_INFO_MESSAGE_SEQ = 69,
    INFO_RCP_IGNORE_INFO_KEYBOARD_MESSAGE_SEQ = 70,
};

// Coders of a block (IMAGE_UPDATE byte 10, RCP_IMAGE_BLOCKS byte 12).
enum : u8 {
    SHARING_ENCODING_PNG = 0,
    SHARING_ENCODING_JPEG = 1,
    SHARING_ENCODING_SOLID = 2,
};

// The session byte. The owner of a session numbers it 0-127 and sends the plain id; anyone
// else sends the id with bit 7 set; an answer carries the byte it answers with bit 7 inverted.
constexpr u8 sessionNotOwnerBit = 0x80;
constexpr u8 SessionIdOf(u8 sessionByte) { return sessionByte & 0x7f; }
constexpr u8 NotOwnerByte(u8 sessionId) { return (u8)(sessionId | sessionNotOwnerBit); }
constexpr u8 AnswerByte(u8 sessionByte) { return (u8)(sessionByte ^ sessionNotOwnerBit); }
// A byte below 128 names a session of the sender, one of 128 or more a session of the receiver.
constexpr bool SentByOwner(u8 sessionByte) { return sessionByte < sessionNotOwnerBit; }

// The per-session send sequence, 0 to 1023 and round again; Take hands out the current value.
class SendSequence {
public:
    static constexpr u16 count = 1024;
    u16 Take()
    {
        u16 v = next;
        next = (u16)((next + 1) % count);
        return v;
    }
    u16 Next() const { return next; }

private:
    u16 next = 0;
};

// The tag handed to the transport with a message and returned when the peer acknowledged it:
// type, session byte as sent and send sequence (or 0).
constexpr u32 DefaultSendTag(u8 type, u8 sessionByte, u16 sequence)
{
    return (u32)type << 24 | (u32)sessionByte << 16 | sequence;
}
constexpr u8 SendTagType(u32 tag) { return (u8)(tag >> 24); }
constexpr u8 SendTagSession(u32 tag) { return (u8)(tag >> 16); }
constexpr u16 SendTagSequence(u32 tag) { return (u16)tag; }
// The tag of a message: CLIPBOARD_UPDATE and RCP_IMAGE_BLOCKS messages use their first four
// bytes, every other message the default tag with the given sequence. 0 for a message of less
// than two bytes (or four for the exceptions).
u32 MessageSendTag(const byte* message, size_t length, u16 sequence);

// The name of a type for log lines ("IMAGE_UPDATE"); "unknown" for the rest.
const char* SharingMessageName(u8 type);

// A received message checked against the layout of its type before any field is used: Unknown
// for a type that is not defined (the protocol logic ignores it), Malformed for one its reader
// refuses (*failedAt then names the offset).
enum class SharingCheck { Valid, Unknown, Malformed };
SharingCheck CheckSharingMessage(const byte* message, size_t length, size_t* failedAt);

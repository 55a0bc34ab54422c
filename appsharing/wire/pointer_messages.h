#pragma once
// The pointer messages: the owner's MOUSE_POSITION and MOUSE_CURSOR, the controlling viewer's
// MOUSE_MOVE.
#include "appsharing/wire/sharing_codec.h"

// MOUSE_POSITION (8): pointer and cursor type.
struct MousePositionMessage {
    u8 session = 0;
    u16 x = 0;
    u16 y = 0;
    u8 cursor = 0;

    static bool Read(ByteReader& r, MousePositionMessage* m);
    size_t Size() const { return 7; }
    bool Write(ByteWriter& w) const;
};

// MOUSE_CURSOR (17): a cursor change without a move.
struct MouseCursorMessage {
    u8 session = 0;
    u8 cursor = 0;

    static bool Read(ByteReader& r, MouseCursorMessage* m);
    size_t Size() const { return 3; }
    bool Write(ByteWriter& w) const;
};

// MOUSE_MOVE (9): the session byte (id + 128), the control token and the pointer.
struct MouseMoveMessage {
    u8 session = 0;
    u32 token = 0;
    u16 x = 0;
    u16 y = 0;

    static bool Read(ByteReader& r, MouseMoveMessage* m);
    size_t Size() const { return 10; }
    bool Write(ByteWriter& w) const;
};

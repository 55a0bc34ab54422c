#pragma once
// The messages that create, resize and end a session, and the two-byte answers and requests.
#include <string>

#include "appsharing/wire/sharing_codec.h"
#include "appsharing/wire/sharing_json.h"

// CREATE_SESSION (0) and RCP_CREATE_SESSION (66, with the next block sequence). The
// description travels only when complete; a text that is no JSON object leaves it empty.
struct CreateSessionMessage {
    u8 type = 0;
    u8 session = 0;
    u16 width = 0;
    u16 height = 0;
    u16 nextBlockSequence = 0;  // RCP_CREATE_SESSION only
    SessionDescription description;

    static bool Read(ByteReader& r, CreateSessionMessage* m);
    size_t Size() const;
    bool Write(ByteWriter& w) const;
};

// CREATE_SESSION_ACK, DELETE_SESSION, DELETE_SESSION_ACK, LOW_QUALITY_PICTURE_AVAILABLE,
// PICTURE_REQUEST: the type and the session byte.
struct SessionMessage {
    u8 type = 0;
    u8 session = 0;

    static bool Read(ByteReader& r, SessionMessage* m);
    size_t Size() const { return 2; }
    bool Write(ByteWriter& w) const;
};

// UPDATE_SESSION (4) and UPDATE_SESSION_ACK (5, the size repeated as received).
struct UpdateSessionMessage {
    u8 type = 0;
    u8 session = 0;
    u16 width = 0;
    u16 height = 0;

    static bool Read(ByteReader& r, UpdateSessionMessage* m);
    size_t Size() const { return 6; }
    bool Write(ByteWriter& w) const;
};

#include "appsharing/wire/pointer_messages.h"

#include "appsharing/wire/sharing_message.h"

bool MousePositionMessage::Read(ByteReader& r, MousePositionMessage* m)
{
    *m = {};
    u8 type = 0;
    if (!ReadType(r, &type, {MOUSE_POSITION})) return false;
    r.Read8(&m->session);
    r.Read16(&m->x);
    r.Read16(&m->y);
    return r.Read8(&m->cursor);
}

bool MousePositionMessage::Write(ByteWriter& w) const
{
    w.Write8(MOUSE_POSITION);
    w.Write8(session);
    w.Write16(x);
    w.Write16(y);
    return w.Write8(cursor);
}

bool MouseCursorMessage::Read(ByteReader& r, MouseCursorMessage* m)
{
    *m = {};
    u8 type = 0;
    if (!ReadType(r, &type, {MOUSE_CURSOR})) return false;
    r.Read8(&m->session);
    return r.Read8(&m->cursor);
}

bool MouseCursorMessage::Write(ByteWriter& w) const
{
    w.Write8(MOUSE_CURSOR);
    w.Write8(session);
    return w.Write8(cursor);
}

bool MouseMoveMessage::Read(ByteReader& r, MouseMoveMessage* m)
{
    *m = {};
    u8 type = 0;
    if (!ReadType(r, &type, {MOUSE_MOVE})) return false;
    r.Read8(&m->session);
    r.Read32(&m->token);
    r.Read16(&m->x);
    return r.Read16(&m->y);
}

bool MouseMoveMessage::Write(ByteWriter& w) const
{
    w.Write8(MOUSE_MOVE);
    w.Write8(session);
    w.Write32(token);
    w.Write16(x);
    return w.Write16(y);
}

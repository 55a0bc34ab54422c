#include "appsharing/wire/session_messages.h"

#include "appsharing/wire/sharing_message.h"

namespace {

size_t HeaderSize(u8 type) { return type == RCP_CREATE_SESSION ? 8 : 6; }

}  // namespace

bool CreateSessionMessage::Read(ByteReader& r, CreateSessionMessage* m)
{
    *m = {};
    if (!ReadType(r, &m->type, {CREATE_SESSION, RCP_CREATE_SESSION})) return false;
    r.Read8(&m->session);
    r.Read16(&m->width);
    r.Read16(&m->height);
    if (m->type == RCP_CREATE_SESSION) r.Read16(&m->nextBlockSequence);
    if (r.Failed()) return false;
    if (!r.AtEnd()) ReadSessionDescription((const char*)r.Current(), r.Remaining(), &m->description);
    return true;
}

size_t CreateSessionMessage::Size() const { return HeaderSize(type) + SessionDescriptionJson(description).size(); }

bool CreateSessionMessage::Write(ByteWriter& w) const
{
    if (type != CREATE_SESSION && type != RCP_CREATE_SESSION) return w.Fail();
    w.Write8(type);
    w.Write8(session);
    w.Write16(width);
    w.Write16(height);
    if (type == RCP_CREATE_SESSION) w.Write16(nextBlockSequence);
    std::string json = SessionDescriptionJson(description);
    return w.WriteBytes(json.data(), json.size());
}

bool SessionMessage::Read(ByteReader& r, SessionMessage* m)
{
    *m = {};
    return ReadType(r, &m->type,
                    {CREATE_SESSION_ACK, DELETE_SESSION, DELETE_SESSION_ACK, LOW_QUALITY_PICTURE_AVAILABLE, PICTURE_REQUEST}) &&
           r.Read8(&m->session);
}

bool SessionMessage::Write(ByteWriter& w) const
{
    w.Write8(type);
    return w.Write8(session);
}

bool UpdateSessionMessage::Read(ByteReader& r, UpdateSessionMessage* m)
{
    *m = {};
    if (!ReadType(r, &m->type, {UPDATE_SESSION, UPDATE_SESSION_ACK})) return false;
    r.Read8(&m->session);
    r.Read16(&m->width);
    return r.Read16(&m->height);
}

bool UpdateSessionMessage::Write(ByteWriter& w) const
{
    w.Write8(type);
    w.Write8(session);
    w.Write16(width);
    return w.Write16(height);
}

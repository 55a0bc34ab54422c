#include "appsharing/wire/info_messages.h"

#include <cstring>

#include "appsharing/wire/sharing_message.h"

namespace {

constexpr size_t tokenSize = 4;

InfoMessage Info(u8 session, u8 sequence, u8 infoType)
{
    InfoMessage m;
    m.session = session;
    m.sequence = sequence;
    m.infoType = infoType;
    return m;
}

ByteReader BodyReader(const InfoMessage& m) { return ByteReader(m.body.data(), m.body.size()); }

}  // namespace

bool InfoMessage::Read(ByteReader& r, InfoMessage* m)
{
    *m = {};
    u8 type = 0;
    u8 counted = 0;
    if (!ReadType(r, &type, {INFO_MESSAGE})) return false;
    r.Read8(&m->session);
    r.Read8(&m->sequence);
    if (!r.Read8(&counted)) return false;
    if (counted == 0) return r.FailAt(3);
    if (!r.Read8(&m->infoType)) return false;
    const byte* body = nullptr;
    if (counted - 1u > r.Remaining()) return r.FailAt(3);
    r.ReadView(counted - 1u, &body);
    m->body.assign(body, body + counted - 1);
    r.Skip(r.Remaining());
    return true;
}

bool InfoMessage::Write(ByteWriter& w) const
{
    if (body.size() > maxBody) return w.Fail();
    w.Write8(INFO_MESSAGE);
    w.Write8(session);
    w.Write8(sequence);
    w.Write8((u8)(body.size() + 1));
    w.Write8(infoType);
    return w.WriteBytes(body.data(), body.size());
}

bool InfoMessageAck::Read(ByteReader& r, InfoMessageAck* m)
{
    *m = {};
    u8 type = 0;
    if (!ReadType(r, &type, {INFO_MESSAGE_ACK})) return false;
    r.Read8(&m->session);
    return r.Read8(&m->sequence);
}

bool InfoMessageAck::Write(ByteWriter& w) const
{
    w.Write8(INFO_MESSAGE_ACK);
    w.Write8(session);
    return w.Write8(sequence);
}

std::string InfoParticipantName(const InfoMessage& m)
{
    if (m.body.empty()) return {};
    const char* text = (const char*)m.body.data();
    return std::string(text, strnlen(text, m.body.size()));
}

InfoMessage ParticipantInfo(u8 session, u8 sequence, u8 infoType, const std::string& name)
{
    InfoMessage m = Info(session, sequence, infoType);
    m.body.assign(name.begin(), name.end());
    m.body.push_back(0);
    return m;
}

bool ReadInfoTokenBody(const InfoMessage& m, InfoTokenBody* body)
{
    *body = {};
    ByteReader r = BodyReader(m);
    if (!r.Read32(&body->token)) return false;
    body->json.assign((const char*)r.Current(), r.Remaining());
    return true;
}

InfoMessage TokenInfo(u8 session, u8 sequence, u8 infoType, u32 token, const std::string& json)
{
    InfoMessage m = Info(session, sequence, infoType);
    m.body.resize(tokenSize + json.size());
    PutBe32(m.body.data(), token);
    if (!json.empty()) memcpy(m.body.data() + tokenSize, json.data(), json.size());
    return m;
}

bool ReadInfoSequence16(const InfoMessage& m, u16* sequence)
{
    ByteReader r = BodyReader(m);
    return r.Read16(sequence);
}

bool ReadInfoSequence8(const InfoMessage& m, u8* sequence)
{
    ByteReader r = BodyReader(m);
    return r.Read8(sequence);
}

bool ReadInfoLostSequence(const InfoMessage& m, LostSequence* lost)
{
    ByteReader r = BodyReader(m);
    r.Read16(&lost->first);
    return r.Read8(&lost->count);
}

InfoMessage Sequence16Info(u8 session, u8 sequence, u8 infoType, u16 value)
{
    InfoMessage m = Info(session, sequence, infoType);
    m.body.resize(2);
    PutBe16(m.body.data(), value);
    return m;
}

InfoMessage LostSequenceInfo(u8 session, u8 sequence, LostSequence lost)
{
    InfoMessage m = Info(session, sequence, INFO_RCP_LOST_SEQUENCE);
    m.body.resize(3);
    PutBe16(m.body.data(), lost.first);
    m.body[2] = lost.count;
    return m;
}

bool InfoKeyboardMessage::Read(ByteReader& r, InfoKeyboardMessage* m)
{
    *m = {};
    u8 type = 0;
    if (!ReadType(r, &type, {INFO_KEYBOARD_MESSAGE})) return false;
    r.Read8(&m->session);
    r.Read16(&m->sequence);
    r.Read8(&m->reserved);
    if (!r.Read32(&m->token)) return false;
    m->json.assign((const char*)r.Current(), r.Remaining());
    return r.Skip(r.Remaining());
}

bool InfoKeyboardMessage::Write(ByteWriter& w) const
{
    w.Write8(INFO_KEYBOARD_MESSAGE);
    w.Write8(session);
    w.Write16(sequence);
    w.Write8(reserved);
    w.Write32(token);
    return w.WriteBytes(json.data(), json.size());
}

bool InfoKeyboardMessageAck::Read(ByteReader& r, InfoKeyboardMessageAck* m)
{
    *m = {};
    u8 type = 0;
    if (!ReadType(r, &type, {INFO_KEYBOARD_MESSAGE_ACK})) return false;
    r.Read8(&m->session);
    return r.Read16(&m->sequence);
}

bool InfoKeyboardMessageAck::Write(ByteWriter& w) const
{
    w.Write8(INFO_KEYBOARD_MESSAGE_ACK);
    w.Write8(session);
    return w.Write16(sequence);
}

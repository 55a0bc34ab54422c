#include "appsharing/variant/remote_control_variant.h"

#include <cstring>

#include "appsharing/remote_control/remote_control.h"
#include "appsharing/wire/clipboard_messages.h"
#include "appsharing/wire/info_messages.h"
#include "appsharing/wire/pointer_messages.h"
#include "appsharing/wire/session_messages.h"
#include "appsharing/wire/sharing_json.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"

namespace {

constexpr u64 variantLogFlag = LOG_FLAG_SHARING;

}  // namespace

RemoteControlVariant::RemoteControlVariant(IoMux* iomux, URemoteControlVariant* channel, IRemoteControl* injector, unsigned bitrate,
                                           IInstanceLog* log)
    : iomux(iomux), channel(channel), injector(injector), bitrate(bitrate), log(log)
{
}

RemoteControlVariant::~RemoteControlVariant() = default;

void RemoteControlVariant::Send(const std::vector<byte>& m, u32 tag)
{
    if (!m.empty()) channel->SctpSend(m.data(), m.size(), tag);
}

RemoteControlSession* RemoteControlVariant::Session(u8 sessionId)
{
    for (auto& s : sessions)
        if (s->sessionId == sessionId) return s.get();
    return nullptr;
}

void RemoteControlVariant::CreateRemoteControlSession(u32 appId, u8 sessionId, const char* name, const char* description, const char* sender)
{
    InstanceLogPrintf(log, variantLogFlag, "AppSharingIoChannel(%p)::CreateRemoteControlSession", (void*)channel);
    sessions.push_back(std::make_unique<RemoteControlSession>(iomux, channel, appId, sessionId, name, description, sender, bitrate, nullptr,
                                                              nullptr, log));
}

void RemoteControlVariant::SendDelete(RemoteControlSession* s)
{
    Send(Encode(SessionMessage{DELETE_SESSION, s->sessionId}), DefaultSendTag(DELETE_SESSION, s->sessionId, 0));
}

void RemoteControlVariant::RemoveRemoteControlSession(u32 appId)
{
    InstanceLogPrintf(log, variantLogFlag, "AppSharingIoChannel(%p)::RemoveRemoteControlSession appId=%d", (void*)channel, (int)appId);
    for (auto& s : sessions) {
        if (s->appId != appId || s->closing) continue;
        s->closing = true;
        SendDelete(s.get());
    }
}

bool RemoteControlVariant::RepeatDeletes()
{
    bool sent = false;
    for (auto& s : sessions) {
        if (!s->closing) continue;
        SendDelete(s.get());
        sent = true;
    }
    return sent;
}

void RemoteControlVariant::UpdateResolution(u32 width, u32 height, u32 appId)
{
    for (auto& s : sessions)
        if (s->appId == appId && !s->closing) s->UpdateResolution(width, height);
}

void RemoteControlVariant::Execute(u8 sessionId, const std::string& json)
{
    SharedWindow window;
    if (!channel->VariantWindowPosition(sessionId, &window)) {
        InstanceLogPrintf(log, variantLogFlag, "AppSharingIoChannel(%p)::RemoteControlMessageRecv GetWindowPosition failed", (void*)channel);
        return;
    }
    if (injector) injector->SendCommand(window, json.data(), json.size());
    for (const char* word : {"leftUp", "rightUp", "wheel", "keyboard"}) {
        if (json.find(word) != std::string::npos) {
            channel->VariantForceCapture(sessionId);
            break;
        }
    }
}

void RemoteControlVariant::RemoteControlMessageRecv(const byte* msg, size_t len)
{
    if (len >= maxMessage) {
        InstanceLogPrintf(log, variantLogFlag, "AppSharingIoChannel::RemoteControlMessageRecv image size too big for Websocket");
        return;
    }
    size_t failedAt = 0;
    SharingCheck check = CheckSharingMessage(msg, len, &failedAt);
    if (check != SharingCheck::Valid) {
        InstanceLogPrintf(log, variantLogFlag, "AppSharingIoChannel(%p)::RemoteControlMessageRecv dropped %s %s len=%d at %d", (void*)channel,
                          check == SharingCheck::Unknown ? "unknown" : "malformed", SharingMessageName(len ? msg[0] : 0xFF), (int)len,
                          (int)failedAt);
        return;
    }
    u8 type = msg[0];
    u8 sessionByte = msg[1];
    if (type != MOUSE_MOVE)
        InstanceLogPrintf(log, variantLogFlag, "AppSharingIoChannel(%p)::RemoteControlMessageRecv msg=%d sessionId=%d", (void*)channel, type,
                          sessionByte);

    // What the web client sees.
    bool tap = true;
    InfoMessage info;
    if (type == INFO_MESSAGE && Decode(msg, len, &info)) {
        InfoTokenBody body;
        bool hasToken = ReadInfoTokenBody(info, &body);
        if (info.infoType == INFO_GIVE_CONTROL_TO || info.infoType == INFO_TAKE_CONTROL) {
            std::string participant;
            bool decoded = hasToken && ReadParticipant(body.json.data(), body.json.size(), &participant);
            const char* local = channel->VariantLocalName();
            InstanceLogPrintf(log, variantLogFlag, "AppSharingIoChannel(%p)::RemoteControlMessageRecv INFO_MESSAGE (type=%d) dn=%s remote=%s len=%d",
                              (void*)channel, info.infoType, local ? local : "", decoded ? participant.c_str() : "failed to decode", (int)len);
            tap = decoded && local && participant == local;
        } else if (IsInputCommand(info.infoType)) {
            tap = hasToken && TokenMatches(body.token);
        } else if (info.infoType == INFO_RCP_NEW_PICTURE || info.infoType == INFO_RCP_LOST_SEQUENCE) {
            tap = false;
        }
    } else if (type == INFO_KEYBOARD_MESSAGE || type == CLIPBOARD_UPDATE || type == CLIPBOARD_UPDATE_ACK) {
        tap = false;
    }
    if (type == RCP_CREATE_SESSION) channel->VariantRemoteControlSharing(true);
    if (tap) channel->VariantContainerTap(msg, len);

    RemoteControlSession* session = nullptr;
    if (!SentByOwner(sessionByte) && type != CLIPBOARD_UPDATE_ACK) {
        session = Session(SessionIdOf(sessionByte));
        if (!session) {
            InstanceLogPrintf(log, variantLogFlag, "AppSharingIoChannel(%p)::RemoteControlMessageRecv sessionId=%d not found!", (void*)channel,
                              SessionIdOf(sessionByte));
            return;
        }
        if (type != INFO_MESSAGE && type != INFO_KEYBOARD_MESSAGE) session->Recv(msg, len);
    }

    switch (type) {
    case DELETE_SESSION_ACK:
        if (session && session->closing) {
            u8 id = session->sessionId;
            std::erase_if(infoRecords, [id](const InfoRecord& r) { return r.sessionId == id; });
            sessions.remove_if([session](const std::unique_ptr<RemoteControlSession>& s) { return s.get() == session; });
            if (sessions.empty()) keyboardStarted = false;
        }
        return;
    case CREATE_SESSION_ACK:
        if (session) session->created = true;
        return;
    case MOUSE_MOVE:
        MouseMove(msg, len);
        return;
    case INFO_MESSAGE:
        Info(msg, len, tap);
        if (session && (info.infoType == INFO_RCP_NEW_PICTURE || info.infoType == INFO_RCP_LOST_SEQUENCE)) session->Recv(msg, len);
        return;
    case INFO_KEYBOARD_MESSAGE:
        Keyboard(msg, len);
        return;
    case CLIPBOARD_UPDATE:
        Clipboard(msg, len);
        return;
    case CLIPBOARD_UPDATE_ACK: {
        ClipboardUpdateAck ack;
        if (!Decode(msg, len, &ack)) return;
        InstanceLogPrintf(log, variantLogFlag, "AppSharingIoChannel::RemoteControlMessageRecv CLIPBOARD_UPDATE_ACK id=%d ind=%d", ack.idFlags,
                          ack.index);
        channel->VariantClipboardAck(ack.idFlags, ack.index);
        return;
    }
    default:
        return;
    }
}

void RemoteControlVariant::MouseMove(const byte* msg, size_t len)
{
    MouseMoveMessage m;
    if (!Decode(msg, len, &m) || !TokenMatches(m.token)) return;
    SharedWindow window;
    if (!channel->VariantWindowPosition(SessionIdOf(m.session), &window)) return;
    i32 aspect = window.aspectRatio;
    int sx = aspect ? (int)((i64)m.x * 100 / aspect) : m.x;
    int sy = aspect ? (int)((i64)m.y * 100 / aspect) : m.y;
    if (injector) injector->MouseMove(window, m.x, m.y, sx, sy);
}

void RemoteControlVariant::Info(const byte* msg, size_t len, bool tapped)
{
    InfoMessage m;
    if (!Decode(msg, len, &m)) return;
    u8 id = SessionIdOf(m.session);
    InfoRecord* record = nullptr;
    for (InfoRecord& r : infoRecords)
        if (r.sessionId == id) record = &r;
    auto ack = [&] {
        InfoMessageAck a{AnswerByte(m.session), m.sequence};
        Send(Encode(a), DefaultSendTag(INFO_MESSAGE_ACK, a.session, 0));
        InstanceLogPrintf(log, variantLogFlag, "AppSharingIoChannel(%p)::RemoteControlMessageRecv ack info message (sessionId=%d, seq=%d)",
                          (void*)channel, id, m.sequence);
    };
    if (record && record->sequence == m.sequence) {
        InstanceLogPrintf(log, variantLogFlag,
                          "AppSharingIoChannel(%p)::RemoteControlMessageRecv duplicated info message received! (sessionId=%d, seq=%d) forwardToUi=%d",
                          (void*)channel, id, m.sequence, tapped);
        if (!tapped) ack();
        return;
    }
    switch (m.infoType) {
    case INFO_ADD_PARTICIPANT:
        remoteParticipant = InfoParticipantName(m);
        InstanceLogPrintf(log, variantLogFlag, "AppSharingIoChannel(%p)::RemoteControlMessageRecv Info_message::AddParticipant(%d) (%s)",
                          (void*)channel, id, remoteParticipant.c_str());
        break;
    case INFO_REM_PARTICIPANT:
        remoteParticipant.clear();
        InstanceLogPrintf(log, variantLogFlag, "AppSharingIoChannel(%p)::RemoteControlMessageRecv Info_message::RemParticipant", (void*)channel);
        break;
    case INFO_INPUT_COMMAND:
    case INFO_INPUT_COMMAND_2: {
        InfoTokenBody body;
        if (len > 9 && ReadInfoTokenBody(m, &body) && !body.json.empty() && TokenMatches(body.token)) Execute(id, body.json);
        break;
    }
    case INFO_KEYBOARD_MESSAGE_SEQ: {
        u16 first = 0;
        if (!keyboardStarted && ReadInfoSequence16(m, &first)) {
            keyboardStarted = true;
            lastKeySequence = (u16)(first - 1);
            InstanceLogPrintf(log, variantLogFlag, "AppSharingIoChannel(%p)::RemoteControlMessageRecv Info_message::INFO_KEYBOARD_MESSAGE_SEQ seq=%d",
                              (void*)channel, first);
        }
        break;
    }
    case INFO_RCP_IGNORE_INFO_MESSAGE_SEQ: {
        u8 seq = 0;
        if (ReadInfoSequence8(m, &seq))
            InstanceLogPrintf(log, variantLogFlag, "AppSharingIoChannel(%p)::RemoteControlMessageRecv RCP_IGNORE_INFO_MESSAGE_SEQ seq=%d",
                              (void*)channel, seq);
        break;
    }
    case INFO_RCP_IGNORE_INFO_KEYBOARD_MESSAGE_SEQ: {
        u16 seq = 0;
        if (ReadInfoSequence16(m, &seq))
            InstanceLogPrintf(log, variantLogFlag,
                              "AppSharingIoChannel(%p)::RemoteControlMessageRecv RCP_IGNORE_INFO_KEYBOARD_MESSAGE_SEQ seq=%d", (void*)channel, seq);
        break;
    }
    default:
        break;
    }
    if (record) record->sequence = m.sequence;
    else infoRecords.push_back({id, m.sequence});
    if (!tapped) ack();
}

void RemoteControlVariant::RunKeyboard(u8 sessionId, u32 token, const std::string& json, u16 sequence, bool queued)
{
    if (!TokenMatches(token)) {
        if (queued)
            InstanceLogPrintf(log, variantLogFlag,
                              "AppSharingIoChannel(%p)::RemoteControlMessageRecv proc queued info keyboard message (seq=%d) wrong token (%x != %x)",
                              (void*)channel, sequence, token, controlToken);
        return;
    }
    if (queued)
        InstanceLogPrintf(log, variantLogFlag, "AppSharingIoChannel(%p)::RemoteControlMessageRecv proc queued info keyboard message (seq=%d)",
                          (void*)channel, sequence);
    Execute(sessionId, json);
}

void RemoteControlVariant::Keyboard(const byte* msg, size_t len)
{
    InfoKeyboardMessage m;
    if (!Decode(msg, len, &m)) return;
    auto ack = [&] {
        InfoKeyboardMessageAck a{AnswerByte(m.session), m.sequence};
        Send(Encode(a), DefaultSendTag(INFO_KEYBOARD_MESSAGE_ACK, a.session, m.sequence));
    };
    if (!keyboardStarted) {
        InstanceLogPrintf(log, variantLogFlag, "AppSharingMessages(%p)::RemoteControlMessageRecv init message seq not received yet!", (void*)channel);
        return;
    }
    u16 w = m.sequence;
    u16 v = lastKeySequence;
    if ((u16)(v - w) <= 32767) {
        InstanceLogPrintf(log, variantLogFlag,
                          "AppSharingMessages(%p)::RemoteControlMessageRecv drop old info keyboard sequence=%d lastProcSequence=%d ", (void*)channel, w,
                          v);
        ack();
        return;
    }
    if (w == (u16)(v + 1)) {
        RunKeyboard(SessionIdOf(m.session), m.token, m.json, w, false);
        ack();
        InstanceLogPrintf(log, variantLogFlag, "AppSharingIoChannel(%p)::RemoteControlMessageRecv ack info keyboard message (sessionId=%d, seq=%d)",
                          (void*)channel, SessionIdOf(m.session), w);
        lastKeySequence = w;
        // Messages that came early follow in their order.
        for (bool found = true; found;) {
            found = false;
            for (auto it = keyQueue.begin(); it != keyQueue.end(); ++it) {
                if (it->sequence != (u16)(lastKeySequence + 1)) continue;
                InfoKeyboardMessage q;
                if (Decode(it->message.data(), it->message.size(), &q)) RunKeyboard(SessionIdOf(q.session), q.token, q.json, q.sequence, true);
                lastKeySequence = it->sequence;
                keyQueue.erase(it);
                found = true;
                break;
            }
        }
        return;
    }
    InstanceLogPrintf(log, variantLogFlag,
                      "AppSharingMessages(%p)::RemoteControlMessageRecv missing keyboard sequence=%d lastProcInfoSequence=%d diff=%d len=%d",
                      (void*)channel, w, v, (int)(u16)(w - v), (int)len);
    for (const QueuedKey& q : keyQueue) {
        if (q.sequence == w) {
            InstanceLogPrintf(log, variantLogFlag, "AppSharingMessages(%p)::RemoteControlMessageRecv already on the list", (void*)channel);
            ack();
            return;
        }
    }
    if (keyQueue.size() >= maxQueuedKeys) {
        InstanceLogPrintf(log, variantLogFlag, "AppSharingMessages(%p)::RemoteControlMessageRecv keyboard queue full, seq=%d dropped", (void*)channel,
                          w);
        return;
    }
    ack();
    keyQueue.push_back({w, std::vector<byte>(msg, msg + len)});
}

void RemoteControlVariant::Clipboard(const byte* msg, size_t len)
{
    ClipboardChunk c;
    if (!Decode(msg, len, &c)) return;
    bool sharing = channel->VariantSharing();
    InstanceLogPrintf(log, variantLogFlag, "AppSharingIoChannel::RemoteControlMessageRecv CLIPBOARD_UPDATE id=%d ind=%d sharing=%d", c.clipboardId,
                      c.index, sharing);
    ClipboardUpdateAck a = AnswerClipboardChunk(msg);
    Send(Encode(a), DefaultSendTag(CLIPBOARD_UPDATE_ACK, a.session, 0));
    if (sharing) return;
    if (c.first) {
        InstanceLogPrintf(log, variantLogFlag, "AppSharingIoChannel(%p)::RemoteControlMessageRecv clipboard id=%d len=%d offset=%d last=%d",
                          (void*)channel, c.clipboardId, (int)c.total, (int)c.offset, c.last);
        clipboard.assign(c.total, 0);
        clipboardStarted = true;
    }
    if (!clipboardStarted || (u64)c.offset + c.dataSize > clipboard.size()) return;
    if (c.dataSize) memcpy(clipboard.data() + c.offset, c.data, c.dataSize);
    if (c.last) {
        channel->VariantClipboard(clipboard.data(), clipboard.size());
        clipboard.clear();
        clipboardStarted = false;
    }
}

void RemoteControlVariant::RemoteControlUiMessageRecv(const byte* msg, size_t len)
{
    if (len < 2) return;
    if (msg[0] != MOUSE_MOVE)
        InstanceLogPrintf(log, variantLogFlag, "AppSharingIoChannel(%p)::RemoteControlUiMessageRecv msg=%d sId=%d", (void*)channel, msg[0], msg[1]);
    InfoMessage m;
    InfoTokenBody body;
    if (msg[0] == INFO_MESSAGE && Decode(msg, len, &m)) {
        if (m.infoType == INFO_GIVE_CONTROL_TO && ReadInfoTokenBody(m, &body)) {
            controlToken = body.token;
            tokenSet = true;
        } else if (m.infoType == INFO_TAKE_CONTROL) {
            tokenSet = false;
        }
    }
    channel->SctpSend(msg, len, (u32)msg[0] << 24 | (u32)msg[1] << 16);
}

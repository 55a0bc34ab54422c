// The relay's info messages: participants, control hand-over and the viewers' input between the
// sharer and the viewers, each queued until acknowledged and retransmitted on the timers.
#include <cstring>

#include "appsharing/relay/conference_relay.h"
#include "appsharing/relay/relay_sessions.h"
#include "appsharing/wire/info_messages.h"
#include "appsharing/wire/sharing_json.h"
#include "sdk/common/log/instance_log.h"

namespace {

constexpr int maxSends = 20;
constexpr unsigned infoRetryMs = 20;
constexpr unsigned deleteRetryMs = 25;

std::vector<byte> EncodeInfo(u8 session, u8 sequence, u8 infoType, const byte* body, size_t len)
{
    InfoMessage m;
    m.session = session;
    m.sequence = sequence;
    m.infoType = infoType;
    m.body.assign(body, body + len);
    return Encode(m);
}

// Resends the first message of the queue, dropping one that has been sent 20 times; true when
// something was sent.
bool Retransmit(InfoQueue& queue, IRelayChannel* channel)
{
    while (!queue.empty()) {
        QueuedInfoMessage& m = queue.front();
        if (++m.retries >= maxSends) {
            queue.pop_front();
            continue;
        }
        channel->RelaySend(m.bytes.data(), m.bytes.size(), m.tag);
        return true;
    }
    return false;
}

}  // namespace

void ConferenceRelay::SendInfoMessage(SharingSession* session, std::vector<byte> message, u32 tag)
{
    if (message.size() < 5) return;
    QueuedInfoMessage q;
    q.sequence = message[2];
    q.sessionId = session->id;
    q.tag = tag;
    q.bytes = std::move(message);
    InstanceLogPrintf(log, relayLogFlag, "AppSharingIoChannel(%p)::SendInfoMessage session_id=%i seq=%i num=%x", (void*)session->channel,
                      session->id, q.sequence, tag);
    bool first = session->queue.empty();
    session->queue.push_back(std::move(q));
    if (first) session->channel->RelaySend(session->queue.front().bytes.data(), session->queue.front().bytes.size(), tag);
}

void ConferenceRelay::SendToSharer(SharingSession* session, u8 infoType, const std::vector<byte>& body)
{
    u8 byte1 = NotOwnerByte(session->id);
    std::vector<byte> message = EncodeInfo(byte1, session->infoSequence++, infoType, body.data(), body.size());
    SendInfoMessage(session, std::move(message), DefaultSendTag(INFO_MESSAGE, byte1, 0));
}

void ConferenceRelay::ForwardInfoMessage(ForwardingSession* f, const byte* body, size_t len)
{
    // body: the info type and what follows it (L bytes).
    if (len < 1) return;
    std::vector<byte> message = EncodeInfo(f->forwardingId, f->infoSequence++, body[0], body + 1, len - 1);
    if (message.empty()) return;
    InstanceLogPrintf(log, relayLogFlag, "AppSharingIoChannel(%p)::ForwardInfoMessage message len=%d type=%d q=%p", (void*)f->viewerChannel,
                      (int)len, body[0], (void*)&f->queue);
    QueuedInfoMessage q;
    q.sequence = message[2];
    q.sessionId = f->forwardingId;
    q.tag = DefaultSendTag(INFO_MESSAGE, f->forwardingId, 0);
    q.bytes = std::move(message);
    bool first = f->queue.empty();
    f->queue.push_back(std::move(q));
    if (first) f->viewerChannel->RelaySend(f->queue.front().bytes.data(), f->queue.front().bytes.size(), f->queue.front().tag);
}

void ConferenceRelay::Info(IRelayChannel* channel, const byte* msg, size_t len)
{
    InfoMessage m;
    if (!Decode(msg, len, &m)) return;
    if (SentByOwner(m.session)) InfoFromSharer(channel, msg, len);
    else InfoFromViewer(channel, msg, len);
    InfoMessageAck ack{AnswerByte(m.session), m.sequence};
    std::vector<byte> bytes = Encode(ack);
    channel->RelaySend(bytes.data(), bytes.size(), DefaultSendTag(INFO_MESSAGE_ACK, ack.session, 0));
}

void ConferenceRelay::InfoFromViewer(IRelayChannel* channel, const byte* msg, size_t len)
{
    InfoMessage m;
    Decode(msg, len, &m);
    const size_t counted = m.body.size() + 1;  // L
    u8 id = SessionIdOf(m.session);
    switch (m.infoType) {
    case INFO_ADD_PARTICIPANT: {
        if (counted < 2) return;
        ForwardingSession* f = FindForwarding(channel, m.session);
        if (!f) return;
        std::string name = InfoParticipantName(m);
        if (f->state == ForwardingSession::Created && f->viewerName == name) return;
        InstanceLogPrintf(log, relayLogFlag, "AppSharingIo(%p)::Conference Info_message::AddParticipant(%d) (%s) connected=%d", (void*)this, id,
                          name.c_str(), f->state == ForwardingSession::Created);
        f->viewerName = name;
        if (f->state == ForwardingSession::Created && f->source) {
            std::vector<byte> body(name.begin(), name.end());
            body.push_back(0);
            SendToSharer(f->source, INFO_ADD_PARTICIPANT, body);
        }
        infoTimer.Start(25);
        return;
    }
    case INFO_REM_PARTICIPANT: {
        if (counted < 2) return;
        std::string name = InfoParticipantName(m);
        for (auto& f : forwarding) {
            if (f->viewerChannel != channel || f->forwardingId != id) continue;
            InstanceLogPrintf(log, relayLogFlag, "AppSharingIo(%p)::Conference Info_message::RemParticipant(%i) (%s) connected=%i", (void*)this,
                              id, name.c_str(), f->state == ForwardingSession::Created);
            f->viewerName.reset();
            if (f->state == ForwardingSession::Created && f->source) SendToSharer(f->source, INFO_REM_PARTICIPANT, m.body);
            infoTimer.Start(25);
        }
        return;
    }
    case INFO_REQUEST_CONTROL:
    case INFO_INPUT_COMMAND:
    case INFO_INPUT_COMMAND_2: {
        bool request = m.infoType == INFO_REQUEST_CONTROL;
        if (counted < (request ? 3u : 7u)) return;
        std::string text((const char*)m.body.data(), m.body.size());
        if (request) {
            InstanceLogPrintf(log, relayLogFlag, "AppSharingIo(%p)::Conference Info_message::RequestControl (%s) length=%d,%d", (void*)this,
                              text.c_str(), (int)len, (int)counted);
        } else {
            InstanceLogPrintf(log, relayLogFlag, "AppSharingIo(%p)::Conference Info_message::Mouse/Keyboard (%s) length=%i seq=%i", (void*)this,
                              counted > 5 ? text.c_str() + 4 : "", (int)len, m.sequence);
        }
        ForwardingSession* f = FindForwarding(channel, m.session);
        if (!f || f->state != ForwardingSession::Created || !f->source) return;
        InstanceLogPrintf(log, relayLogFlag, "AppSharingIo(%p)::Conference Forward ch=%p %s message to (%p) length=%d,%d", (void*)this,
                          (void*)channel, request ? "RequestControl" : "Keyboard/Mouse", (void*)f->sharerChannel, (int)len, (int)counted);
        // The sharer checks the token.
        SharingSession* source = f->source;
        u8 byte1 = NotOwnerByte(source->id);
        std::vector<byte> message = EncodeInfo(byte1, source->infoSequence++, m.infoType, m.body.data(), m.body.size());
        SendInfoMessage(source, std::move(message), DefaultSendTag(INFO_MESSAGE, byte1, 0));
        infoTimer.Start(100);
        return;
    }
    default:
        return;
    }
}

void ConferenceRelay::InfoFromSharer(IRelayChannel* channel, const byte* msg, size_t len)
{
    InfoMessage m;
    Decode(msg, len, &m);
    const size_t counted = m.body.size() + 1;
    if (m.infoType != INFO_GIVE_CONTROL_TO && m.infoType != INFO_TAKE_CONTROL) return;
    if (counted < 7) return;
    SharingSession* session = FindSession(channel, m.session);
    if (!session) return;
    const char* what = m.infoType == INFO_GIVE_CONTROL_TO ? "GiveControlTo" : "TakeControl";
    // The endpoints decode {"participant"} behind the token; the relay matches the same name.
    InfoTokenBody body;
    std::string participant;
    if (!ReadInfoTokenBody(m, &body) || !ReadParticipant(body.json.data(), body.json.size(), &participant)) {
        InstanceLogPrintf(log, relayLogFlag, "AppSharingIo(%p)::Conference Info_message::%s failed to decode length=%d", (void*)this, what,
                          (int)len);
        return;
    }
    InstanceLogPrintf(log, relayLogFlag, "AppSharingIo(%p)::Conference Info_message::%s (%s) length=%i", (void*)this, what,
                      participant.c_str(), (int)len);
    for (IRelayChannel* other : channels) {
        if (!SameConference(channel, other)) continue;
        const char* remote = other->RelayRemoteParticipant();
        InstanceLogPrintf(log, relayLogFlag, "AppSharingIo(%p)::Conference (%p) Info_message::%s (%s) remote(%p)=%s", (void*)this,
                          (void*)channel, what, participant.c_str(), (void*)other, remote ? remote : "");
        if (!remote || participant != remote) continue;
        for (auto& f : forwarding) {
            if (f->source != session || f->viewerChannel != other) continue;
            InstanceLogPrintf(log, relayLogFlag, "AppSharingIo(%p)::Conference Forward %s message to ch=%p", (void*)this,
                              m.infoType == INFO_GIVE_CONTROL_TO ? "GiveControl" : "TakeControl", (void*)other);
            ForwardInfoMessage(f.get(), msg + 4, counted);
        }
        forwardedInfoTimer.Start(100);
        return;
    }
}

void ConferenceRelay::TimerOnTimeout(ITimer* timer)
{
    if (timer == &infoTimer) {
        bool sent = false;
        for (auto& s : sessions) sent |= Retransmit(s->queue, s->channel);
        if (sent) infoTimer.Start(infoRetryMs);
    } else if (timer == &forwardedInfoTimer) {
        bool sent = false;
        for (auto& f : forwarding) sent |= Retransmit(f->queue, f->viewerChannel);
        if (sent) forwardedInfoTimer.Start(infoRetryMs);
    } else if (timer == &forwardedDeleteTimer) {
        bool sent = false;
        for (auto it = deleting.begin(); it != deleting.end();) {
            auto next = std::next(it);
            ForwardingSession* f = it->get();
            if (f->deleteRetries >= maxSends) {
                deleting.erase(it);
            } else {
                SendDelete(f);
                f->deleteRetries++;
                sent = true;
            }
            it = next;
        }
        if (sent) forwardedDeleteTimer.Start(deleteRetryMs);
    }
}

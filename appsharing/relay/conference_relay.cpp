// The relay's dispatch of received messages and its sessions.
#include "appsharing/relay/conference_relay.h"

#include <cstring>

#include "appsharing/relay/relay_sessions.h"
#include "appsharing/tile_sender/tile_sender.h"
#include "appsharing/wire/image_messages.h"
#include "appsharing/wire/info_messages.h"
#include "appsharing/wire/pointer_messages.h"
#include "appsharing/wire/session_messages.h"
#include "sdk/common/log/instance_log.h"

namespace {

const char* Opt(const std::optional<std::string>& s)
{
    return s ? s->c_str() : "";
}

const char* OrNull(const std::optional<std::string>& s)
{
    return s ? s->c_str() : nullptr;
}

}  // namespace

ConferenceRelay::ConferenceRelay(IoMux* iomux, RelaySettings settings, IInstanceLog* log)
    : iomux(iomux), settings(std::move(settings)), log(log), infoTimer(iomux, this), forwardedInfoTimer(iomux, this),
      forwardedDeleteTimer(iomux, this)
{
}

ConferenceRelay::~ConferenceRelay()
{
    // Tile senders leave the screen buffers before the buffers go.
    forwarding.clear();
    deleting.clear();
    sessions.clear();
}

size_t ConferenceRelay::SharingSessions() const
{
    return sessions.size();
}

size_t ConferenceRelay::ForwardingSessions() const
{
    return forwarding.size();
}

size_t ConferenceRelay::DeletingSessions() const
{
    return deleting.size();
}

bool ConferenceRelay::SameConference(IRelayChannel* a, IRelayChannel* b)
{
    return a != b && a->RelayContext() == b->RelayContext();
}

bool ConferenceRelay::HoldsSessionId(u8 id) const
{
    for (const auto* list : {&forwarding, &deleting})
        for (auto& f : *list)
            if (f->forwardingId == id) return true;
    return false;
}

SharingSession* ConferenceRelay::FindSession(IRelayChannel* channel, u8 id)
{
    for (auto& s : sessions)
        if (s->channel == channel && s->id == id) return s.get();
    return nullptr;
}

ForwardingSession* ConferenceRelay::FindForwarding(IRelayChannel* viewer, u8 sessionByte)
{
    if (SentByOwner(sessionByte)) return nullptr;
    for (auto& f : forwarding)
        if (f->viewerChannel == viewer && f->forwardingId == SessionIdOf(sessionByte)) return f.get();
    return nullptr;
}

void ConferenceRelay::Forward(SharingSession* session, IRelayChannel* viewer)
{
    if (!settings.nextSessionId) return;
    int id = settings.nextSessionId();
    if (id == noSessionId) {
        InstanceLogPrintf(log, relayLogFlag, "AppSharingIo(%p)::Conference no session id left: session=%d not forwarded to ch=%p", (void*)this,
                          session->id, (void*)viewer);
        return;
    }
    auto f = std::make_unique<ForwardingSession>();
    f->source = session;
    f->sharerChannel = session->channel;
    f->viewerChannel = viewer;
    f->sourceId = session->id;
    f->forwardingId = SessionIdOf((u8)id);
    f->name = session->name;
    f->description = session->description;
    f->sender = session->sender;
    InstanceLogPrintf(log, relayLogFlag, "ForwardingSession(%p)::ForwardingSession sharing_session=%d remote_session=%d", (void*)f.get(),
                      f->sourceId, f->forwardingId);
    f->sink.reset(CreateTileSender(iomux, viewer->RelaySinkUser(), session->screenBuffer.get(), f->forwardingId, settings.bitrate,
                                   settings.waitingMsForAck, OrNull(f->name), OrNull(f->description), OrNull(f->sender), log));
    ForwardingSession* added = f.get();
    forwarding.push_back(std::move(f));
    InstanceLogPrintf(log, relayLogFlag, "AppSharingIoChannel(%p)::RegisterForwardingSession sessionId=%d", (void*)viewer,
                      added->forwardingId);
    viewer->RelayMarkForwarding(added->forwardingId, true);
    // The buffer replays its picture: the viewer hears of the session now.
    session->screenBuffer->RegisterScreenSink(added->sink.get());
}

void ConferenceRelay::SendDelete(ForwardingSession* f)
{
    SessionMessage m{DELETE_SESSION, f->forwardingId};
    std::vector<byte> bytes = Encode(m);
    f->viewerChannel->RelaySend(bytes.data(), bytes.size(), DefaultSendTag(DELETE_SESSION, f->forwardingId, f->deleteSequence.Take()));
}

void ConferenceRelay::StartDeleting(std::list<std::unique_ptr<ForwardingSession>>::iterator it)
{
    ForwardingSession* f = it->get();
    SendDelete(f);
    f->state = ForwardingSession::Deleting;
    if (f->sink) {
        f->sink->Stop();
        if (f->source) f->source->screenBuffer->UnregisterScreenSink(f->sink.get());
        f->sink.reset();
    }
    f->source = nullptr;
    InstanceLogPrintf(log, relayLogFlag, "AppSharingIoChannel(%p)::UnregisterForwardingSession sessionId=%d", (void*)f->viewerChannel,
                      f->forwardingId);
    f->viewerChannel->RelayMarkForwarding(f->forwardingId, false);
    deleting.splice(deleting.end(), forwarding, it);
    forwardedDeleteTimer.Start(20);
}

void ConferenceRelay::EndSession(SharingSession* session)
{
    for (auto it = forwarding.begin(); it != forwarding.end();) {
        auto next = std::next(it);
        if ((*it)->source == session) StartDeleting(it);
        it = next;
    }
    sessions.remove_if([session](const std::unique_ptr<SharingSession>& s) { return s.get() == session; });
}

void ConferenceRelay::ChannelAdded(IRelayChannel* channel)
{
    channels.push_back(channel);
    for (auto& s : sessions)
        if (SameConference(s->channel, channel)) Forward(s.get(), channel);
}

void ConferenceRelay::ChannelRemoved(IRelayChannel* channel)
{
    channels.remove(channel);
    for (auto it = forwarding.begin(); it != forwarding.end();) {
        auto next = std::next(it);
        ForwardingSession* f = it->get();
        if (f->viewerChannel == channel) {
            SharingSession* source = f->source;
            std::optional<std::string> name = f->viewerName;
            StartDeleting(it);
            if (name && source && source->channel->RelayContext() == channel->RelayContext()) {
                std::vector<byte> body(name->begin(), name->end());
                body.push_back(0);
                SendToSharer(source, INFO_REM_PARTICIPANT, body);
                infoTimer.Start(20);
            }
        }
        it = next;
    }
    // The channel is gone: nothing more is sent to it.
    deleting.remove_if([channel](const std::unique_ptr<ForwardingSession>& f) { return f->viewerChannel == channel; });
    for (auto it = sessions.begin(); it != sessions.end();) {
        auto next = std::next(it);
        if ((*it)->channel == channel) EndSession(it->get());
        it = next;
    }
}

bool ConferenceRelay::ForwardSctpAck(IRelayChannel* channel, u32 tag)
{
    for (auto& f : forwarding) {
        if (f->viewerChannel == channel && f->forwardingId == SendTagSession(tag) && f->sink) {
            f->sink->SctpRecvAck(tag);
            return true;
        }
    }
    return false;
}

void ConferenceRelay::Conference(IRelayChannel* channel, const byte* msg, size_t len)
{
    size_t failedAt = 0;
    switch (CheckSharingMessage(msg, len, &failedAt)) {
    case SharingCheck::Unknown:
        return;
    case SharingCheck::Malformed:
        InstanceLogPrintf(log, relayLogFlag, "AppSharingIo(%p)::Conference ch=%p dropped malformed %s len=%d at %d", (void*)this,
                          (void*)channel, SharingMessageName(len ? msg[0] : 0xFF), (int)len, (int)failedAt);
        return;
    case SharingCheck::Valid:
        break;
    }
    u8 type = msg[0];
    u8 sessionByte = len > 1 ? msg[1] : 0;
    SharingSession* session = SentByOwner(sessionByte) ? FindSession(channel, sessionByte) : nullptr;
    ForwardingSession* viewer = FindForwarding(channel, sessionByte);
    switch (type) {
    case CREATE_SESSION: {
        CreateSessionMessage m;
        if (session || !SentByOwner(sessionByte) || !Decode(msg, len, &m)) return;
        auto s = std::make_unique<SharingSession>();
        s->id = sessionByte;
        s->channel = channel;
        s->screenBuffer.reset(IScreenBuffer::Create(s.get()));
        s->name = m.description.name;
        s->description = m.description.description;
        s->sender = m.description.sender;
        InstanceLogPrintf(log, relayLogFlag, "AppSharingIo(%p)::Conference new sharing session (%d,%d) (%s,%s) (%s) session=%d", (void*)this,
                          m.width, m.height, Opt(s->name), Opt(s->description), Opt(s->sender), s->id);
        s->screenBuffer->UpdateAppResolution(m.width, m.height);
        session = s.get();
        sessions.push_back(std::move(s));
        for (IRelayChannel* other : channels)
            if (SameConference(channel, other)) Forward(session, other);
        return;
    }
    case CREATE_SESSION_ACK:
        if (!viewer) return;
        InstanceLogPrintf(log, relayLogFlag, "AppSharingIo(%p)::Conference Create_session_ack session_id(%p)=%d", (void*)this, (void*)viewer,
                          viewer->forwardingId);
        viewer->state = ForwardingSession::Created;
        if (viewer->sink) viewer->sink->Recv(msg, len);
        if (viewer->viewerName && viewer->source) {
            std::vector<byte> body(viewer->viewerName->begin(), viewer->viewerName->end());
            body.push_back(0);
            SendToSharer(viewer->source, INFO_ADD_PARTICIPANT, body);
            infoTimer.Start(20);
        }
        return;
    case DELETE_SESSION:
        if (session) EndSession(session);
        return;
    case DELETE_SESSION_ACK: {
        if (SentByOwner(sessionByte)) return;
        u8 id = SessionIdOf(sessionByte);
        auto named = [&](const std::unique_ptr<ForwardingSession>& f) { return f->viewerChannel == channel && f->forwardingId == id; };
        for (auto it = forwarding.begin(); it != forwarding.end(); ++it) {
            if (!named(*it)) continue;
            InstanceLogPrintf(log, relayLogFlag, "AppSharingIo(%p)::Conference Delete_session_ack forwarding session_id(%p)=%d", (void*)this,
                              (void*)it->get(), id);
            (*it)->viewerChannel->RelayMarkForwarding(id, false);
            forwarding.erase(it);
            break;
        }
        for (auto it = deleting.begin(); it != deleting.end(); ++it) {
            if (!named(*it)) continue;
            InstanceLogPrintf(log, relayLogFlag, "AppSharingIo(%p)::Conference Delete_session_ack deleting session_id(%p)=%d", (void*)this,
                              (void*)it->get(), id);
            deleting.erase(it);
            break;
        }
        return;
    }
    case UPDATE_SESSION: {
        UpdateSessionMessage m;
        if (session && Decode(msg, len, &m)) session->screenBuffer->UpdateAppResolution(m.width, m.height);
        return;
    }
    case UPDATE_SESSION_ACK:
        if (!viewer) return;
        InstanceLogPrintf(log, relayLogFlag, "AppSharingIo(%p)::Conference Update_session_ack session_id(%p)=%i", (void*)this, (void*)viewer,
                          viewer->forwardingId);
        viewer->state = ForwardingSession::Created;
        if (viewer->sink) viewer->sink->Recv(msg, len);
        return;
    case IMAGE_UPDATE: {
        ImageUpdateMessage m;
        if (!session || !Decode(msg, len, &m)) return;
        if (m.dataSize > maxStoredUpdate) {
            InstanceLogPrintf(log, relayLogFlag, "AppSharingIo(%p)::Conference tile of %d bytes dropped", (void*)this, (int)m.dataSize);
            return;
        }
        if (ImageUpdate* u = ImageUpdateFromMessage(m)) session->screenBuffer->AddImageUpdate(u);
        return;
    }
    case MOUSE_POSITION: {
        if (!session) return;
        for (auto& f : forwarding) {
            if (f->source != session || f->state != ForwardingSession::Created) continue;
            std::vector<byte> out(msg, msg + 7);
            out[1] = f->forwardingId;
            f->viewerChannel->RelaySend(out.data(), out.size(), DefaultSendTag(MOUSE_POSITION, f->forwardingId, 0));
        }
        return;
    }
    case MOUSE_MOVE: {
        if (!viewer || viewer->state != ForwardingSession::Created || !viewer->source) return;
        InstanceLogPrintf(log, relayLogFlag, "AppSharingIo(%p)::Conference ch=%p Forward Mouse move message to %p", (void*)this, (void*)channel,
                          (void*)viewer->sharerChannel);
        std::vector<byte> out(msg, msg + 10);
        out[1] = NotOwnerByte(viewer->sourceId);
        viewer->sharerChannel->RelaySend(out.data(), out.size(), DefaultSendTag(MOUSE_MOVE, out[1], 0));
        return;
    }
    case INFO_MESSAGE:
        Info(channel, msg, len);
        return;
    case INFO_MESSAGE_ACK: {
        InfoMessageAck m;
        if (!Decode(msg, len, &m)) return;
        auto remove = [&](InfoQueue& queue, u8 id, const char* what, void* owner) {
            for (auto it = queue.begin(); it != queue.end(); ++it) {
                if (it->sessionId != id || it->sequence != m.sequence) continue;
                InstanceLogPrintf(log, relayLogFlag, "%s(%p)::remove_info_message session_id=%i, seq=%i", what, owner, id, m.sequence);
                queue.erase(it);
                return;
            }
        };
        for (auto& s : sessions)
            if (s->channel == channel) remove(s->queue, m.session, "SharingSession", s.get());
        for (auto& f : forwarding)
            if (f->viewerChannel == channel) remove(f->queue, AnswerByte(m.session), "ForwardingSession", f.get());
        return;
    }
    case LOW_QUALITY_PICTURE: {
        if (!session) return;
        if (len > maxStoredUpdate) {
            InstanceLogPrintf(log, relayLogFlag, "AppSharingIo(%p)::Conference low-quality picture of %d bytes dropped", (void*)this, (int)len);
            return;
        }
        auto* picture = new LowQualityImage;
        picture->kind = 1;
        picture->data = (byte*)malloc(len);
        if (!picture->data) {
            delete picture;
            return;
        }
        memcpy(picture->data, msg, len);
        picture->size = (u32)len;
        session->screenBuffer->Set(picture);
        return;
    }
    case LOW_QUALITY_PICTURE_AVAILABLE:
        if (session) session->screenBuffer->Clear();
        return;
    case PICTURE_REQUEST:
        if (viewer && viewer->sink) viewer->sink->Recv(msg, len);
        return;
    default:
        return;
    }
}

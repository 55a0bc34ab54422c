// What the channel receives on JRFB and VIDEO_CODER: phone-load answers, the session map, the
// container tap, the tile senders' answers, the viewer's input, and the relay.
#include <algorithm>

#include "appsharing/channel/app_sharing_channel.h"
#include "appsharing/screen_sink.h"
#include "appsharing/wire/info_messages.h"
#include "appsharing/wire/pointer_messages.h"
#include "appsharing/wire/session_messages.h"
#include "appsharing/wire/sharing_json.h"
#include "media/media_names.h"
#include "sdk/common/base/ms_clock.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"

namespace {

constexpr u64 channelLogFlag = LOG_FLAG_SHARING;

}  // namespace

void AppSharingIoChannel::PhoneLoadAnswer(const byte* msg, size_t len)
{
    if (len < 2) return;
    u8 answered = AnswerByte(msg[1]);
    std::vector<byte> answer;
    switch (msg[0]) {
    case CREATE_SESSION: answer = {CREATE_SESSION_ACK, answered}; break;
    case DELETE_SESSION: answer = {DELETE_SESSION_ACK, answered}; break;
    case UPDATE_SESSION:
        if (len >= 6) answer = {UPDATE_SESSION_ACK, answered, msg[2], msg[3], msg[4], msg[5]};
        break;
    case INFO_MESSAGE:
        if (len >= 3) answer = {INFO_MESSAGE_ACK, answered, msg[2]};
        break;
    case LOW_QUALITY_PICTURE_AVAILABLE: answer = {PICTURE_REQUEST, answered}; break;
    default: break;
    }
    if (!answer.empty()) SctpSend(answer.data(), answer.size(), DefaultSendTag(answer[0], answered, 0));
}

void AppSharingIoChannel::SctpRecv(const u8* msg, size_t len)
{
    if (!Live() || !msg) return;
    if (service->Settings().phoneLoad) {
        PhoneLoadAnswer(msg, len);
        return;
    }
    TrafficReport r;
    if (received.Count(len, MsClock(), &r))
        InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel(%p)::SctpRecv rx-samples:%d Bytes: %d,%d tDiff: %d-%d msec BitRate: %d-%d kbps",
                          (void*)this, r.count, r.bytes, r.totalBytes, r.ms, r.totalMs, r.kbps, r.totalKbps);
    if (coder == CODEC_JRFB2) {
        variant.RemoteControlMessageRecv(msg, len);
        return;
    }
    size_t failedAt = 0;
    SharingCheck check = CheckSharingMessage(msg, len, &failedAt);
    if (check == SharingCheck::Malformed || len < 2) {
        InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel(%p)::SctpRecv dropped malformed %s len=%d at %d", (void*)this,
                          SharingMessageName(len ? msg[0] : 0xFF), (int)len, (int)failedAt);
        return;
    }
    std::vector<byte> m(msg, msg + len);
    u8 type = m[0];
    u8 sessionByte = m[1];
    bool forwarded = !SentByOwner(sessionByte) && sessionMap[512 + SessionIdOf(sessionByte)] == 1;
    if (type != IMAGE_UPDATE && type != MOUSE_POSITION && type != MOUSE_MOVE)
        InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel(%p)::SctpRecv msg=%d sessionId=%d(f=%d) len=%d fwd=%d token=%x", (void*)this,
                          type, sessionByte, (int)!SentByOwner(sessionByte), (int)len, (int)forwarded, tokenSet ? controlToken : 0);
    if (check == SharingCheck::Unknown) {
        // Nothing here knows the type: the web client may.
        ContainerTap(m.data(), m.size());
        return;
    }
    if (forwarded) {
        InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel(%p)::SctpRecv forward message sessionId=%d lastInfoMessage=%d(seq=%d)",
                          (void*)this, sessionByte, lastForwardedInfo, len > 2 ? m[2] : 0);
        if (type == INFO_MESSAGE) {
            InfoMessage info;
            if (!Decode(msg, len, &info)) return;
            if (info.infoType == INFO_ADD_PARTICIPANT) {
                remoteParticipant = InfoParticipantName(info);
                InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel(%p)::SctpRecv Info_message::RemoteParticipantName(%d) (%s)",
                                  (void*)this, (int)info.body.size(), remoteParticipant->c_str());
            } else if (info.infoType == INFO_REM_PARTICIPANT) {
                remoteParticipant.reset();
                InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel(%p)::SctpRecv Info_message::RemParticipant", (void*)this);
            }
            if (info.sequence == lastForwardedInfo) return;
            lastForwardedInfo = info.sequence;
        }
        service->Conference(this, msg, len);
        return;
    }

    if ((type == CREATE_SESSION || type == CREATE_SESSION_ACK) && sessionMap[sessionByte] == noId) {
        int next = service->NextSessionId();
        if (next != noSessionId) {
            u8 id = (u8)next;
            if (type == CREATE_SESSION_ACK) id = (u8)(id - 128);
            sessionMap[sessionByte] = id;
            sessionMap[256 + id] = sessionByte;
            InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel(%p)::SctpRecv new forward sessionId (%d->%d->%d)", (void*)this,
                              sessionByte, id, sessionByte);
        }
    }

    bool tap = true;
    InfoMessage info;
    bool isInfo = type == INFO_MESSAGE && Decode(msg, len, &info);
    if (isInfo) {
        InfoTokenBody body;
        bool hasToken = ReadInfoTokenBody(info, &body);
        if (IsInputCommand(info.infoType)) {
            tap = hasToken && tokenSet && body.token == controlToken;
        } else if (info.infoType == INFO_GIVE_CONTROL_TO || info.infoType == INFO_TAKE_CONTROL) {
            std::string participant;
            bool decoded = hasToken && ReadParticipant(body.json.data(), body.json.size(), &participant);
            InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel(%p)::SctpRecv INFO_MESSAGE (type=%d) dn=%s remote=%s len=%d", (void*)this,
                              info.infoType, displayName.c_str(), decoded ? participant.c_str() : "failed to decoed", (int)len);
            tap = decoded && participant == displayName;
        }
    }
    if (tap) ContainerTap(m.data(), m.size());

    SinkSession* sink = SentByOwner(sessionByte) ? nullptr : Sink(SessionIdOf(sessionByte));
    if (sink && sink->sink) sink->sink->Recv(msg, len);

    bool relay = true;
    switch (type) {
    case CREATE_SESSION_ACK:
        if (sink) sink->created = true;
        break;
    case DELETE_SESSION_ACK:
        if (sink && sink->closing) sinks.remove_if([sink](const SinkSession& s) { return &s == sink; });
        // The peer's acknowledgements of the ended session need no id any more.
        if (!SentByOwner(sessionByte)) ForgetPeerSession(sessionByte);
        break;
    case MOUSE_MOVE: MouseMove(msg, len); break;
    case INFO_MESSAGE: relay = Info(msg, len); break;
    default: break;
    }
    if (relay) service->Conference(this, msg, len);
}

void AppSharingIoChannel::ContainerTap(byte* m, size_t len)
{
    u8 sessionByte = m[1];
    int local = sessionMap[sessionByte];
    m[1] = local == noId ? 255 : (u8)local;
    service->SctpRecv(this, m, len);
    m[1] = sessionByte;
}

void AppSharingIoChannel::MouseMove(const byte* msg, size_t len)
{
    MouseMoveMessage mm;
    if (!Decode(msg, len, &mm) || !tokenSet || mm.token != controlToken) return;
    SharedWindow window;
    if (!service->GetWindowPosition(SessionIdOf(mm.session), &window)) return;
    int x = mm.x, y = mm.y;
    i32 aspect = window.aspectRatio;
    int sx = aspect ? (int)((i64)x * 100 / aspect) : x;
    int sy = aspect ? (int)((i64)y * 100 / aspect) : y;
    lastX = x;
    lastY = y;
    service->BeforeRemoteMouseMove();
    if (injector) injector->MouseMove(window, x, y, sx, sy);
}

bool AppSharingIoChannel::Info(const byte* msg, size_t len)
{
    InfoMessage info;
    if (!Decode(msg, len, &info)) return false;
    u8 sessionId = SessionIdOf(info.session);
    auto record = std::find_if(infoRecords.begin(), infoRecords.end(), [sessionId](const InfoRecord& r) { return r.sessionId == sessionId; });
    if (record != infoRecords.end() && record->sequence == info.sequence) {
        InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel(%p)::SctpRecv duplicated info message received! (sessionId=%d, seq=%d)",
                          (void*)this, sessionId, info.sequence);
        return false;
    }
    if (info.infoType == INFO_ADD_PARTICIPANT) {
        remoteParticipant = InfoParticipantName(info);
        InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel(%p)::SctpRecv Info_message::AddParticipant(%d) (%s)", (void*)this,
                          (int)info.body.size(), remoteParticipant->c_str());
    } else if (info.infoType == INFO_REM_PARTICIPANT) {
        remoteParticipant.reset();
    } else if (IsInputCommand(info.infoType)) {
        InfoTokenBody body;
        SharedWindow window;
        if (ReadInfoTokenBody(info, &body) && !body.json.empty() && tokenSet && body.token == controlToken &&
            service->GetWindowPosition(sessionId, &window) && injector)
            injector->SendCommand(window, body.json.data(), body.json.size());
    }
    if (record != infoRecords.end()) record->sequence = info.sequence;
    else infoRecords.push_back({sessionId, info.sequence});
    return true;
}

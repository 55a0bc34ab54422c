// The channel's life, sending and its statistics, tile senders, pointer, clipboard and the web
// client's messages.
#include "appsharing/channel/app_sharing_channel.h"

#include <algorithm>
#include <cstdlib>

#include "appsharing/screen_buffer.h"
#include "appsharing/tile_sender/tile_sender.h"
#include "appsharing/wire/clipboard_messages.h"
#include "appsharing/wire/info_messages.h"
#include "appsharing/wire/pointer_messages.h"
#include "appsharing/wire/session_messages.h"
#include "media/media_names.h"
#include "media_io/media_io_settings.h"
#include "sdk/common/base/ms_clock.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"
#include "sdk/common/loop/iomux.h"

namespace {

constexpr u64 channelLogFlag = LOG_FLAG_SHARING;

}  // namespace

bool SharingTraffic::Count(size_t len, u64 now, TrafficReport* report)
{
    if (!count) start = lastReport = now;
    count++;
    total += len + overhead;
    sinceReport += len + overhead;
    if (count % reportEvery) return false;
    u64 interval = std::max<u64>(now - lastReport, 1), all = std::max<u64>(now - start, 1);
    *report = {(int)count, (int)sinceReport, (int)total, (int)interval, (int)all, (int)(sinceReport * 8 / interval), (int)(total * 8 / all)};
    sinceReport = 0;
    lastReport = now;
    return true;
}

IAppSharingIoChannel* CreateAppSharingIoChannel(IoMux* iomux, IAppSharingIo* service, UMediaIoChannel* user, IInstanceLog* log,
                                                const char* displayName, MediaIoSettings* settings)
{
    if (!service) return nullptr;
    return new AppSharingIoChannel(iomux, AppSharingService::From(service), user, log, displayName, settings,
                                   nullptr);
}

AppSharingIoChannel::AppSharingIoChannel(IoMux* iomux, AppSharingService* service, UMediaIoChannel* user, IInstanceLog* log,
                                         const char* displayName, MediaIoSettings* settings, IRemoteControl* injector)
    : iomux(iomux), service(service), user(user), log(log), settings(settings),
      injector(injector ? injector : IRemoteControl::Create(iomux, this, log)),
      variant(iomux, this, this->injector, service->Settings().bitrate, log), deleteTimer(iomux, this), clipboardTimer(iomux, this),
      displayName(displayName ? displayName : ""),
      state(sharingChannelStates, SharingChannelState::Made, {"AppSharingIoChannel", this, log, channelLogFlag}),
      posts(iomux, this, {"AppSharingIoChannel", this, log, channelLogFlag})
{
    std::fill(std::begin(sessionMap), std::end(sessionMap), noId);
    service->SetParticipantName(displayName);
    InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel(%p)::AppSharingIoChannel user=%p", (void*)this, (void*)user);
}

AppSharingIoChannel::~AppSharingIoChannel()
{
    InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel(%p)::~AppSharingIoChannel", (void*)this);
    state.Move(SharingChannelState::Closed);
    // The tile senders leave their pictures first: the last channel's going unshares them.
    for (SinkSession& s : sinks) {
        if (!s.sink) continue;
        s.sink->Stop();
        if (s.screenBuffer) s.screenBuffer->UnregisterScreenSink(s.sink.get());
    }
    sinks.clear();
    if (joined) service->RemoveChannel(this);
    delete injector;
}

void AppSharingIoChannel::Initialize(const void* ctx, const char* id, int c)
{
    InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel(%p)::Initialize coder=%d", (void*)this, c);
    context = ctx;
    channelId = id ? id : "";
    containerType = sharingContainerType;
    coder = c;
    service->CheckRemoteContainers(context, channelId.c_str(), sharingContainerType);
}

void AppSharingIoChannel::Open()
{
    InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel(%p)::Open channel", (void*)this);
    if (!state.Is(SharingChannelState::Made)) return;
    state.Move(SharingChannelState::Open);
    joined = true;
    service->AddChannel(this);
}

void AppSharingIoChannel::SctpSend(const byte* data, size_t len, u32 tag)
{
    if (!Live()) return;
    TrafficReport r;
    if (sent.Count(len, MsClock(), &r))
        InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel(%p)::SctpSend tx-samples:%d Bytes:%d-%d tDiff: %d-%d msec BitRate:%d-%d kbps",
                          (void*)this, r.count, r.bytes, r.totalBytes, r.ms, r.totalMs, r.kbps, r.totalKbps);
    user->MediaIoSctpSend(data, len, tag);
}

void AppSharingIoChannel::SctpRecvAck(unsigned tag)
{
    if (coder == CODEC_JRFB2) return;
    if (SinkSession* s = Sink(SendTagSession(tag))) {
        if (s->sink) s->sink->SctpRecvAck(tag);
        return;
    }
    service->ForwardSctpAck(this, tag);
}

SinkSession* AppSharingIoChannel::Sink(u8 sessionId)
{
    for (SinkSession& s : sinks)
        if (s.sessionId == sessionId) return &s;
    return nullptr;
}

bool AppSharingIoChannel::UsesSessionId(u8 id)
{
    return sessionMap[256 + id] != noId || sessionMap[256 + (id | sessionNotOwnerBit)] != noId || sessionMap[512 + SessionIdOf(id)] == 1;
}

void AppSharingIoChannel::RelayMarkForwarding(u8 forwardingId, bool registered)
{
    sessionMap[512 + SessionIdOf(forwardingId)] = registered ? 1 : noId;
}

void AppSharingIoChannel::ForwardToConference(const byte* data, size_t len)
{
    service->SctpRecv(this, data, len);
}

void AppSharingIoChannel::RepairArea(u32 appId, int x, int y, int width, int height)
{
    service->RepairArea(appId, x, y, width, height);
}

void AppSharingIoChannel::NewPicture(u32 appId)
{
    service->NewPicture(appId);
}

void AppSharingIoChannel::CreateScreenSink(u32 appId, u8 sessionId, const char* name, const char* description, IScreenBuffer* screenBuffer,
                                           unsigned bitrate, unsigned waitingMsForAck, const char* sender)
{
    InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel(%p)::CreateScreenSink screenBuffer=%p", (void*)this, (void*)screenBuffer);
    sinks.emplace_back();
    SinkSession& s = sinks.back();
    s.appId = appId;
    s.sessionId = sessionId;
    s.screenBuffer = screenBuffer;
    s.sink.reset(CreateTileSender(iomux, this, screenBuffer, sessionId, bitrate, waitingMsForAck, name, description, sender, log));
    if (screenBuffer) screenBuffer->RegisterScreenSink(s.sink.get());
}

void AppSharingIoChannel::RemoveScreenSink(IScreenBuffer* screenBuffer)
{
    InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel(%p)::RemoveScreenSink screenBuffer=%p", (void*)this, (void*)screenBuffer);
    for (SinkSession& s : sinks) {
        if (s.screenBuffer != screenBuffer || s.closing) continue;
        if (s.sink) {
            s.sink->Stop();
            if (screenBuffer) screenBuffer->UnregisterScreenSink(s.sink.get());
            s.sink.reset();
        }
        s.screenBuffer = nullptr;
        s.closing = true;
        SendDelete(s.sessionId);
        deleteTimer.Start(deleteMs);
        return;
    }
}

void AppSharingIoChannel::CreateRemoteControlSession(u32 appId, u8 sessionId, const char* name, const char* description, const char* sender)
{
    variant.CreateRemoteControlSession(appId, sessionId, name, description, sender);
}

void AppSharingIoChannel::RemoveRemoteControlSession(u32 appId)
{
    variant.RemoveRemoteControlSession(appId);
    deleteTimer.Start(deleteMs);
}

void AppSharingIoChannel::UpdateResolution(u32 width, u32 height, u32 appId)
{
    InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel(%p)::UpdateResolution dimX=%d dimY=%d appId=%d", (void*)this, (int)width,
                      (int)height, (int)appId);
    variant.UpdateResolution(width, height, appId);
}

void AppSharingIoChannel::SendDelete(u8 sessionId)
{
    std::vector<byte> m = Encode(SessionMessage{DELETE_SESSION, sessionId});
    SctpSend(m.data(), m.size(), DefaultSendTag(DELETE_SESSION, sessionId, 0));
}

void AppSharingIoChannel::SendToSessions(u32 appId, const std::vector<byte>& message, int times)
{
    // The session byte is each session's own.
    std::vector<byte> m = message;
    auto send = [&](u8 sessionId) {
        m[1] = sessionId;
        for (int i = 0; i < times; i++) SctpSend(m.data(), m.size(), DefaultSendTag(m[0], sessionId, 0));
    };
    for (SinkSession& s : sinks)
        if (s.appId == appId && s.created && !s.closing) send(s.sessionId);
    for (u8 id = 0; id < 128; id++) {
        RemoteControlSession* r = variant.Session(id);
        if (r && r->appId == appId && r->created && !r->closing) send(id);
    }
}

void AppSharingIoChannel::MousePosition(int x, int y, int cursorType, u32 appId)
{
    InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel::MousePosition (%d,%d) (%d,%d) type=%d", x, y, lastX, lastY, cursorType);
    if (std::abs(x - lastX) < 2 && std::abs(y - lastY) < 2) {
        if (cursorType != lastCursor) SendToSessions(appId, Encode(MouseCursorMessage{0, (u8)cursorType}), 3);
        lastX = x;
        lastY = y;
        lastCursor = cursorType;
        return;
    }
    lastX = x;
    lastY = y;
    SendToSessions(appId, Encode(MousePositionMessage{0, (u16)x, (u16)y, (u8)lastCursor}), 1);
}

void AppSharingIoChannel::SendChunk(const std::vector<byte>& chunk)
{
    if (!Live()) return;
    user->MediaIoSctpSend(chunk.data(), chunk.size(), MessageSendTag(chunk.data(), chunk.size(), 0));
}

void AppSharingIoChannel::SendClipboardUpdate(const byte* data, size_t len)
{
    if (len > ClipboardChunk::maxClipboard) {
        InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel::SendClipboardUpdate clipboard too large %d", (int)len);
        return;
    }
    clipboardChunks.clear();
    clipboardTimer.Cancel();
    std::vector<std::vector<byte>> chunks = ClipboardChunks(data, len, clipboardCounter);
    for (size_t i = 0; i < chunks.size(); i++)
        InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel::SendClipboardUpdate id=%d chunk=%d totalLen=%d", (int)(clipboardCounter & 0x3f),
                          (int)i, (int)len);
    clipboardChunks.assign(chunks.begin(), chunks.end());
    if (!clipboardChunks.empty()) SendChunk(clipboardChunks.front());
    clipboardCounter++;
    clipboardTimer.Start(clipboardMs);
}

void AppSharingIoChannel::VariantClipboardAck(u8 idFlags, u8 index)
{
    for (auto it = clipboardChunks.begin(); it != clipboardChunks.end(); ++it) {
        const std::vector<byte>& c = *it;
        if (c.size() < 4 || c[2] != idFlags || c[3] != index) continue;
        clipboardChunks.erase(it);
        break;
    }
    if (clipboardChunks.empty()) clipboardTimer.Cancel();
    else SendChunk(clipboardChunks.front());
}

void AppSharingIoChannel::TimerOnTimeout(ITimer* timer)
{
    if (timer == &clipboardTimer) {
        if (clipboardChunks.empty()) return;
        SendChunk(clipboardChunks.front());
        clipboardTimer.Start(clipboardMs);
        return;
    }
    bool any = variant.RepeatDeletes();
    for (SinkSession& s : sinks) {
        if (!s.closing) continue;
        SendDelete(s.sessionId);
        any = true;
    }
    if (any) deleteTimer.Start(deleteMs);
}

void AppSharingIoChannel::SignalingMessage(byte* msg, size_t len)
{
    // The web client's messages are checked like the peer's: a malformed one never reaches the peer.
    size_t failedAt = 0;
    if (len < 2 || CheckSharingMessage(msg, len, &failedAt) == SharingCheck::Malformed) {
        InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel(%p)::SignalingMessage dropped malformed %s len=%d at %d", (void*)this,
                          SharingMessageName(len ? msg[0] : 0xFF), (int)len, (int)failedAt);
        return;
    }
    if (coder == CODEC_JRFB2) {
        variant.RemoteControlUiMessageRecv(msg, len);
        return;
    }
    u8 named = msg[1];
    int peer = sessionMap[256 + AnswerByte(named)];
    if (peer == noId) {
        InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel(%p)::SignalingMessage not for this channel session=%d sId=%d", (void*)this,
                          named, AnswerByte(named));
        return;
    }
    msg[1] = AnswerByte((u8)peer);
    if (msg[0] == INFO_MESSAGE && len >= 9 && msg[4] == INFO_GIVE_CONTROL_TO) {
        controlToken = (u32)msg[5] << 24 | (u32)msg[6] << 16 | (u32)msg[7] << 8 | msg[8];
        tokenSet = true;
    } else if (msg[0] == INFO_MESSAGE && len >= 5 && msg[4] == INFO_TAKE_CONTROL) {
        controlToken = 0;
        tokenSet = false;
    }
    InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel(%p)::SignalingMessage msg=%d Sessions %d -> %d token=%x", (void*)this, msg[0],
                      named, msg[1], tokenSet ? controlToken : 0);
    SctpSend(msg, len, DefaultSendTag(msg[0], named, 0));
    msg[1] = named;
    // The peer's session has ended for the web client: its id is free again.
    if (msg[0] == DELETE_SESSION_ACK && SentByOwner((u8)peer)) ForgetPeerSession((u8)peer);
}

void AppSharingIoChannel::ForgetPeerSession(u8 peerByte)
{
    int local = sessionMap[peerByte];
    if (local == noId) return;
    InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel(%p)::ForgetPeerSession sessionId (%d->%d)", (void*)this, peerByte, local);
    sessionMap[peerByte] = noId;
    sessionMap[256 + local] = noId;
}

void AppSharingIoChannel::Close()
{
    InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel(%p)::Close channel", (void*)this);
    if (!Live()) return;
    // The web client's container hears that every session of the peer ended.
    for (int b = 0; b < 128; b++) {
        if (sessionMap[b] == noId) continue;
        byte m[2] = {DELETE_SESSION, (byte)sessionMap[b]};
        service->SctpRecv(this, m, sizeof m);
    }
    state.Move(SharingChannelState::Closing);
    deleteTimer.Cancel();
    clipboardTimer.Cancel();
    for (SinkSession& s : sinks) {
        if (!s.sink) continue;
        s.sink->Stop();
        if (s.screenBuffer) s.screenBuffer->UnregisterScreenSink(s.sink.get());
    }
    sinks.clear();
    VariantRemoteControlSharing(false);
    if (injector) injector->Close();
    posts.Request();
}

void AppSharingIoChannel::RemoteControlCloseComplete()
{
    InstanceLogPrintf(log, channelLogFlag, "AppSharingIoChannel(%p)::RemoteControlCloseComplete", (void*)this);
    delete injector;
    injector = nullptr;
    // The close result comes from a later pass than the injector's.
    posts.Request();
}

void AppSharingIoChannel::FinalClose()
{
    state.Move(SharingChannelState::Closed);
    user->MediaIoCloseComplete(this);
}

void AppSharingIoChannel::VariantContainerTap(const byte* data, size_t len)
{
    service->SctpRecv(this, data, len);
}

bool AppSharingIoChannel::VariantWindowPosition(u8 sessionId, SharedWindow* window)
{
    return service->GetWindowPosition(sessionId, window);
}

void AppSharingIoChannel::VariantForceCapture(u8 sessionId)
{
    service->ForceCapture(sessionId);
}

bool AppSharingIoChannel::VariantSharing()
{
    return service->Sharing();
}

void AppSharingIoChannel::VariantClipboard(const byte* data, size_t len)
{
    service->RxClipboardUpdate(data, len);
}

void AppSharingIoChannel::VariantRemoteControlSharing(bool on)
{
    if (settings) settings->remoteControlSharing = on ? 1 : 0;
}

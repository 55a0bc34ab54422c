#include "appsharing/variant/remote_control_session.h"

#include <algorithm>

#include "appsharing/tile_sender/tile_sender.h"
#include "appsharing/wire/info_messages.h"
#include "appsharing/wire/session_messages.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"

namespace {

constexpr u64 sessionLogFlag = LOG_FLAG_SHARING;
constexpr u32 maxTickBytes = 5500;

u16 WireSize(u32 v)
{
    return (u16)std::min<u32>(v, 0xFFFF);
}

}  // namespace

RemoteControlSession::RemoteControlSession(IoMux* iomux, UScreenSink* channel, u32 appId, u8 sessionId, const char* name,
                                           const char* description, const char* sender, unsigned bitrate,
                                           std::function<u32(u32)> pullBlock, std::function<void(u32)> sendBlocks,
                                           IInstanceLog* log)
    : appId(appId), sessionId(SessionIdOf(sessionId)), log(log), channel(channel), sessionTimer(iomux, this), sendTimer(iomux, this),
      name(name ? name : ""), description(description ? description : ""), sender(sender ? sender : ""),
      hasDescription(name && description && sender), budget(bitrate * 125), pullBlock(std::move(pullBlock)),
      sendBlocks(std::move(sendBlocks))
{
    InstanceLogPrintf(log, sessionLogFlag,
                      "RemoteControlSession(%p)::RemoteControlSession appId=%d sessionId=%d ch=%p appName=(%s) appDesc=(%s) senderName=(%s)",
                      (void*)this, (int)appId, this->sessionId, (void*)channel, this->name.c_str(), this->description.c_str(),
                      this->sender.c_str());
    sessionTimer.Start(500);
    sendTimer.Start(25);
}

RemoteControlSession::~RemoteControlSession()
{
    InstanceLogPrintf(log, sessionLogFlag, "RemoteControlSession(%p)::~RemoteControlSession", (void*)this);
}

void RemoteControlSession::Send(const std::vector<byte>& m, u8 type)
{
    if (!m.empty()) channel->SctpSend(m.data(), m.size(), DefaultSendTag(type, sessionId, sequence.Take()));
}

void RemoteControlSession::SendCreate()
{
    Send(createMessage, RCP_CREATE_SESSION);
}

void RemoteControlSession::SendUpdate()
{
    Send(updateMessage, UPDATE_SESSION);
}

void RemoteControlSession::UpdateResolution(u32 width, u32 height)
{
    InstanceLogPrintf(log, sessionLogFlag, "RemoteControlSession(%p)::UpdateResolution (%d) (%d,%d, %d,%d) -> (%d,%d)", (void*)this,
                      created, (int)currentWidth, (int)currentHeight, (int)announcedWidth, (int)announcedHeight, (int)width, (int)height);
    resolutionUpdated = true;
    sessionTimer.Cancel();
    currentWidth = width;
    currentHeight = height;
    if (created) {
        updatePending = true;
        updateMessage = Encode(UpdateSessionMessage{UPDATE_SESSION, sessionId, WireSize(width), WireSize(height)});
        SendUpdate();
    } else {
        CreateSessionMessage m;
        m.type = RCP_CREATE_SESSION;
        m.session = sessionId;
        m.width = WireSize(width);
        m.height = WireSize(height);
        m.nextBlockSequence = blockSequence;
        if (hasDescription) m.description = {name, description, sender};
        createMessage = Encode(m);
        SendCreate();
    }
    announcedWidth = currentWidth;
    announcedHeight = currentHeight;
    sessionTimer.Start(100);
}

void RemoteControlSession::Recv(const byte* msg, size_t len)
{
    if (len < 2 || msg[0] == MOUSE_MOVE) return;
    InstanceLogPrintf(log, sessionLogFlag, "RemoteControlSession(%p)::Recv len=%d msg=%d", (void*)this, (int)len, msg[0]);
    switch (msg[0]) {
    case CREATE_SESSION_ACK:
        created = true;
        sessionTimer.Cancel();
        break;
    case UPDATE_SESSION_ACK: {
        UpdateSessionMessage m;
        if (!Decode(msg, len, &m)) return;
        InstanceLogPrintf(log, sessionLogFlag, "RemoteControlSession(%p)::Recv update session ack %dx%d == %dx%d", (void*)this, m.width,
                          m.height, (int)announcedWidth, (int)announcedHeight);
        if (m.width == WireSize(announcedWidth) && m.height == WireSize(announcedHeight)) {
            updatePending = false;
            sessionTimer.Cancel();
        }
        break;
    }
    case INFO_MESSAGE: {
        InfoMessage m;
        if (!Decode(msg, len, &m)) return;
        if (m.infoType == INFO_RCP_NEW_PICTURE) {
            InstanceLogPrintf(log, sessionLogFlag, "RemoteControlSession(%p)::RemoteControlMessageRecv RCP_NEW_PICTURE", (void*)this);
            channel->NewPicture(appId);
        } else if (m.infoType == INFO_RCP_LOST_SEQUENCE) {
            LostSequence lost;
            if (!ReadInfoLostSequence(m, &lost)) return;
            InstanceLogPrintf(log, sessionLogFlag, "RemoteControlSession(%p)::RemoteControlMessageRecv RCP_LOST_SEQUENCE seq=%d num=%d",
                              (void*)this, lost.first, lost.count);
            for (u32 i = 0; i < lost.count; i++) {
                u16 seq = (u16)(lost.first + i);
                for (const BlockMessage& b : sent) {
                    if (b.sequence != seq) continue;
                    channel->RepairArea(appId, b.x, b.y, b.width, b.height);
                    break;
                }
            }
        }
        break;
    }
    default:
        break;
    }
}

void RemoteControlSession::AddBlockMessage(u16 seq, int x, int y, int width, int height)
{
    sent.push_back({seq, x, y, width, height});
    if (sent.size() > keptBlocks) sent.pop_front();
}

void RemoteControlSession::TimerOnTimeout(ITimer* timer)
{
    if (timer == &sessionTimer) {
        InstanceLogPrintf(log, sessionLogFlag, "RemoteControlSession(%p)::TimerOnTimeout s=%d closing=%d resolutionUpdated=%d", (void*)this,
                          sessionId, closing, resolutionUpdated);
        if (!resolutionUpdated) {
            channel->NewPicture(appId);
            sessionTimer.Start(500);
            return;
        }
        if (updatePending) SendUpdate();
        else if (!created) SendCreate();
        sessionTimer.Start(100);
        return;
    }
    sendTimer.Start(25);
    if (!created || closing) return;
    windowIndex = (windowIndex + 1) % 40;
    window[windowIndex] = 0;
    bool pulled = false;
    for (;;) {
        u32 inWindow = 0;
        for (u32 bytes : window) inWindow += bytes;
        if (inWindow > budget) break;
        u32 length = pullBlock ? pullBlock(appId) : 0;
        if (!length) break;
        pulled = true;
        window[windowIndex] += length;
        if (window[windowIndex] > maxTickBytes) break;
    }
    if (pulled && sendBlocks) sendBlocks(appId);
}

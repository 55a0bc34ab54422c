// The service's channels, the web client's containers, the session ids and the relay.
#include <cstring>
#include <vector>

#include "appsharing/service/app_sharing_io.h"
#include "appsharing/wire/sharing_message.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"

namespace {

constexpr u64 sharingLogFlag = LOG_FLAG_SHARING;

}  // namespace

void AppSharingIo::AddChannel(SharingChannel* channel)
{
    InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::Add Channel %p", (void*)this, (void*)channel);
    channels.push_back(channel);
    for (auto& a : shared)
        if (a->context == channel->RelayContext()) StartSending(a.get(), channel);
    relay.ChannelAdded(channel);
}

void AppSharingIo::RemoveChannel(SharingChannel* channel)
{
    InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::Remove %p ch=%d front=%p", (void*)this, (void*)channel, (int)channels.size(),
                      channels.empty() ? nullptr : (void*)channels.front());
    channels.remove(channel);
    relay.ChannelRemoved(channel);
    if (!channels.empty()) return;
    if (closing && !engine) {
        CloseDone();
        return;
    }
    Reset();
}

void AppSharingIo::SetParticipantName(const char* name)
{
    if (hasParticipantName || !name) return;
    participantName = name;
    hasParticipantName = true;
}

bool AppSharingIo::SessionIdInUse(u8 id)
{
    for (auto& a : shared)
        if (a->sessionId == id) return true;
    for (SharingChannel* c : channels)
        if (c->UsesSessionId(id)) return true;
    return relay.HoldsSessionId(id);
}

int AppSharingIo::NextSessionId()
{
    for (int tries = 0; tries < 128; tries++) {
        u8 id = sessionCounter;
        sessionCounter = (u8)((sessionCounter + 1) % 128);
        if (!SessionIdInUse(id)) return id;
    }
    // Handing out a held id would mix two sessions on the wire.
    InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::NextSessionId all 128 ids in use", (void*)this);
    return noSessionId;
}

void AppSharingIo::AddRemoteContainer(void* context, void* container, const char* channelId, int type)
{
    InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::AddRemoteContainer context=%p container=%p type=%d channelId=%s", (void*)this,
                      context, container, type, channelId ? channelId : "");
    containers.push_back({context, container, type, channelId ? channelId : ""});
}

void AppSharingIo::CheckRemoteContainers(const void* context, const char* channelId, int type)
{
    InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::CheckRemoteContainers context=%p type=%d channelId=%s", (void*)this, context,
                      type, channelId ? channelId : "");
    for (ContainerBinding& b : containers) {
        if (b.type != type || b.channelId != (channelId ? channelId : "")) continue;
        b.context = context;
        return;
    }
}

void AppSharingIo::RemoveRemoteContainer(void* container, int type)
{
    InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::RemoveRemoteContainer container=%p type=%d", (void*)this, container, type);
    for (auto it = containers.begin(); it != containers.end(); ++it) {
        if (it->container != container || it->type != type) continue;
        containers.erase(it);
        return;
    }
}

void AppSharingIo::SctpRecv(SharingChannel* channel, const byte* data, size_t len)
{
    InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::SctpRecv(%p) conference=%d len=%d containers=%d channels=%d", (void*)this,
                      (void*)channel, 0, (int)len, (int)containers.size(), (int)channels.size());
    for (ContainerBinding& b : containers) {
        if (b.context != channel->RelayContext() || b.type != sharingContainerType || b.channelId != channel->ChannelId()) continue;
        if (user) user->MediaIoAppSharingContainerSend(data, len, 0, b.container, false, b.type);
        return;
    }
}

void AppSharingIo::SignalingMessage(void* container, const void* data, size_t length)
{
    const byte* msg = (const byte*)data;
    if (!msg || length < 2) {
        InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::SignalingMessage len=%d dropped", (void*)this, (int)length);
        return;
    }
    InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::SignalingMessage len=%d msg=%u sessionId=%u", (void*)this, (int)length,
                      msg[0], msg[1]);
    // Each channel writes its peer's session byte into the message.
    std::vector<byte> copy(msg, msg + length);
    for (ContainerBinding& b : containers) {
        if (b.container != container) continue;
        for (SharingChannel* c : channels) {
            if (c->RelayContext() != b.context) continue;
            c->SignalingMessage(copy.data(), copy.size());
            std::memcpy(copy.data(), msg, length);
        }
    }
}

void AppSharingIo::ForwardSctpAck(SharingChannel* channel, u32 tag)
{
    relay.ForwardSctpAck(channel, tag);
}

void AppSharingIo::Conference(SharingChannel* channel, const byte* msg, size_t len)
{
    relay.Conference(channel, msg, len);
}

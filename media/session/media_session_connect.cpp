// Connect, the connect outcome of the channels turned into one result, and the operations that
// go to the connected channel.
#include "media/media_names.h"
#include "media/session/media_session.h"
#include "sdk/common/dns/dns.h"
#include "sdk/common/text/str_ip.h"

namespace {

bool Multicast(const MediaConfig* remote)
{
    return remote && remote->mcAddr && remote->mcPort;
}

MediaTurnError* CopyTurnError(const MediaTurnError* e)
{
    MediaTurnError* copy = new MediaTurnError();
    copy->Set(e->code, e->errorText, e->src, e->server, e->address, e->port);
    return copy;
}

bool AddressLiteral(const char* name)
{
    const char* end = name;
    u16 prefix;
    str::text_to_ip(name, &end, &prefix);
    return end != name && !*end;
}

}  // namespace

void Media::Connect(MediaConfig* config, u8 iceRole, int dtlsRole)
{
    // The caller has handed the record over in any case: a closing session frees it.
    if (closing()) {
        if (config && config != remote) {
            config->Destroy();
            delete config;
        }
        return;
    }
    if (remote != config && remote) {
        remote->Destroy();
        delete remote;
    }
    remote = config;
    InstanceLogPrintf(log, MEDIA_LOG_FLAG, "Media(%p)::Connect type MediaType=%s iceRole=%u dtlsRole=%u", this,
                      !remote ? "UNKNOWN" : ToMediaType(remote->type) != MediaType::Audio ? "VIDEO" : "AUDIO", (unsigned)iceRole, (unsigned)dtlsRole);
    connected = nullptr;
    // Without a channel nothing would ever answer: the failure comes from a later pass.
    if (!channels.first) {
        if (state.In(MediaState::Gathering, MediaState::Ready, MediaState::Connected, MediaState::Failed))
            state.Move(MediaState::Connecting);
        posts.Post(postNotReachable);
        return;
    }
    state.Move(MediaState::Connecting);
    if (Multicast(remote)) {
        MediaChannel* chosen = nullptr;
        for (MediaChannel* c = channels.first; c && !chosen; c = c->next)
            if (!c->IPv6()) chosen = c;
        if (!chosen) chosen = channels.first;
        multicastChannel = chosen;
        if (chosen) chosen->Connect(remote, iceRole, dtlsRole);
        return;
    }
    nominationClaimed = false;
    for (MediaChannel* c = channels.first; c;) {
        MediaChannel* next = c->next;
        c->Connect(remote, iceRole, dtlsRole);
        c = next;
    }
}

bool Media::iceClaimNomination()
{
    if (nominationClaimed) return false;
    nominationClaimed = true;
    return true;
}

void Media::keepTurnError(MediaChannel* channel, const MediaTurnError* e)
{
    if (!e) return;
    MediaTurnError*& slot = channel->IPv6() ? ipv6TurnError : ipv4TurnError;
    if (slot && !(slot->code != 0 && e->code == 0)) return;
    if (slot) {
        slot->Clear();
        delete slot;
    }
    slot = CopyTurnError(e);
}

void Media::disconnectIcePath(MediaChannel* channel, int reason, const MediaTurnError* turnError)
{
    // Closing channels report nothing.
    if (closing()) return;
    keepTurnError(channel, turnError);
    if (Multicast(remote)) {
        if (reason == MEDIA_CONNECT_OK) connected = channel;
        state.Move(reason == MEDIA_CONNECT_OK ? MediaState::Connected : MediaState::Failed);
        user->MediaConnectResult(this, MediaConnectResultText(reason));
        return;
    }
    if (reason == MEDIA_CONNECT_OK) {
        bool report = !state.Is(MediaState::Connected);
        if (report) {
            connected = channel;
            state.Move(MediaState::Connected);
        }
        for (MediaChannel* c = channels.first; c; c = c->next) {
            if (c == connected) continue;
            InstanceLogPrintf(log, MEDIA_LOG_FLAG, "MediaChannel(%p)::disconnectIcePath disc=%i", (void*)c, 1);
            c->AbandonChecks();
        }
        if (report) user->MediaConnectResult(this, nullptr);
        return;
    }
    if (state.In(MediaState::Connected, MediaState::Failed)) return;
    for (MediaChannel* c = channels.first; c; c = c->next)
        if (!c->HasVerdict()) return;
    state.Move(MediaState::Failed);
    reportFailure(reason);
}

void Media::reportFailure(int reason)
{
    if (reason == MEDIA_CONNECT_ICE_FAILED) {
        const MediaTurnError* e = ipv4TurnError && ipv4TurnError->code ? ipv4TurnError
                                  : ipv6TurnError && ipv6TurnError->code ? ipv6TurnError
                                                                         : nullptr;
        MediaChannelError* error = e ? new MediaChannelError(e->code, e->errorText, e->src)
                                     : new MediaChannelError(MEDIA_ERROR_ICE,
                                                             "ICE: No network connection between endpoints", "RTP");
        user->MediaEventReceived(this, CHANNEL_MEDIA_ERROR, error);
    }
    markUnsuitable(ipv4TurnError);
    markUnsuitable(ipv6TurnError);
    user->MediaConnectResult(this, MediaConnectResultText(reason));
}

void Media::markUnsuitable(const MediaTurnError* e)
{
    if (!e || !e->code || !e->server || !e->address || !e->port || AddressLiteral(e->server)) return;
    // The session has a resolver only when it looked up a host-PBX name.
    if (!dns) dns = IDns::Create(iomux);
    dns->UnsuitableAddress(e->server, log, e->address, (u16)e->port, nullptr);
}

void Media::RtpSend(const byte* data, int len, u32 timestamp, int reserved, int info, bool flag)
{
    if (connected && connected->Endpoint()) connected->Endpoint()->Send(data, len, timestamp, 0, info, flag);
}

void Media::RtpForward(const byte* data, int len, u32 timestamp, i16 sequenceGap, bool marker)
{
    if (connected) connected->RtpSend(data, len, timestamp, sequenceGap, marker);
}

void Media::RtcpSend(const byte* packet, int len)
{
    if (connected) connected->RtcpSend(packet, len);
}

void Media::SendFullIntraRequest(bool repeat)
{
    if (connected) connected->SendFullIntraRequest(repeat);
}

void Media::RtpDtmf(char digit, u8 payloadType)
{
    if (connected) connected->RtpDtmf(digit, payloadType);
}

void Media::RecordingOn(bool on)
{
    if (connected) connected->Recording()->Recording(on);
}

void Media::RequestKeyFrame()
{
    SendFullIntraRequest(false);
}

void Media::SctpSend(const byte* data, int len, unsigned number)
{
    if (connected && connected->Endpoint()) connected->Endpoint()->Send(data, len, 0, number, 3, false);
}

void Media::RewriteIceCredentials(const char* usr, const char* pwd)
{
    for (MediaChannel* c = channels.first; c; c = c->next) c->IceAgent()->iceRewriteCredentials(usr, pwd);
}

void Media::CleanSrtpKeys()
{
    for (MediaChannel* c = channels.first; c; c = c->next) c->CleanSrtpKeys();
}

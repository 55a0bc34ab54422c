// The close: ICE, DTLS and TURN stopped, every socket shut down, and the owner told once
// nothing is left.
#include <algorithm>
#include <cstring>

#include "media/media_config.h"
#include "media/session/media_channel.h"
#include "sdk/common/base/ms_clock.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"

#define LOG(...) InstanceLogPrintf(logger, MEDIA_CHANNEL_LOG_FLAG, __VA_ARGS__)

void MediaChannel::disconnect(MediaConfig* remote, int r)
{
    LOG("MediaChannel(%p)::disconnect %p,%p,%p,%p,%p reason=%d", (void*)this, (void*)remote, (void*)rtp, (void*)rtcp,
        (void*)mc, (void*)connection, r);
    if (closing) return;
    if (dtlsConnectedAt8 && (u32)(MsClock() * 8) - dtlsConnectedAt8 > 80000 && !firstPacketSeen &&
        (mediaType == MEDIA_TYPE_AUDIO || mediaType == MEDIA_TYPE_VIDEO))
        raiseError(MEDIA_ERROR_NO_DATA, "No Media Data received", "RTP");
    iceAbortConnect(r);
    if (dtlsRtp) dtlsRtp->Abort();
    if (dtlsRtcp) dtlsRtcp->Abort();
    releaseTurn();
    TurnTimerStop(&turnRtp);
    TurnTimerStop(&turnRtcp);
    stream.Stop();
    for (ITimer* t : timers) t->Cancel();
    verdict = true;
    recording.Close();
    closing = true;
    setState(MediaChannelState::Closing);
    for (ISocket* s : {rtp, rtcp, mc, listener, connection}) if (s) s->Shutdown();
    // The completeness check from a later pass, also when nothing was left to close.
    postsPending++;
    loop->PostExec(this, nullptr);
}

void MediaChannel::releaseTurn()
{
    if (turnRtp->State() != TurnState::Idle && rtp) turnRtp->releaseAllocation();
    if (turnRtcp->State() != TurnState::Idle && rtcp) turnRtcp->releaseAllocation();
}

void MediaChannel::SocketShutdown(ISocket* socket, shutdownReason why)
{
    LOG("MediaChannel(%p,%p,%d,%d)::SocketShutdown %d (%p,%p,%p)", (void*)this, (void*)socket, closing, mediaType,
        why, (void*)rtp, (void*)rtcp, (void*)mc);
    if (!closing && socket == rtp && rtpBindPending && rtcpBindPending) {
        delete rtp;
        rtp = udp->CreateSocket(loop, this, logger, ipv6, nullptr);
        rtp->Bind(localAddrCopy, cursor);
        return;
    }
    auto at = std::find(retired.begin(), retired.end(), socket);
    if (at != retired.end()) retired.erase(at);
    for (ISocket** s : {&rtp, &rtcp, &mc, &listener, &connection})
        if (*s == socket) *s = nullptr;
    delete socket;
    checkClosed();
}

bool MediaChannel::closeComplete() const
{
    for (ChannelLookup* l : lookups)
        if (l) return false;
    return !rtp && !rtcp && !mc && !listener && !connection && retired.empty() && !recording.UploadExists() &&
           postsPending == 0;
}

// Deletes the channel (through the owner) when the close has finished: the last statement of
// every caller.
void MediaChannel::checkClosed()
{
    if (closing && closeComplete()) media->channelDisconnected(this);
}

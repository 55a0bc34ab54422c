// The close: ICE, DTLS and TURN stopped, every socket shut down, and the owner told once
// nothing is left.
#include <algorithm>
#include <cstring>

#include "media/media_config.h"
#include "media/session/close_socket.h"
#include "media/session/media_channel.h"
#include "sdk/common/base/ms_clock.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/text/str_ip.h"

#define LOG(...) InstanceLogPrintf(logger, MEDIA_CHANNEL_LOG_FLAG, __VA_ARGS__)

void MediaChannel::disconnect(MediaConfig* remote, int r)
{
    LOG("MediaChannel(%p)::disconnect %p,%p,%p,%p,%p reason=%d", (void*)this, (void*)remote, (void*)rtp, (void*)rtcp,
        (void*)mc, (void*)connection, r);
    if (closing()) return;
    if (dtlsConnectedAt8 && (u32)(MsClock() * 8) - dtlsConnectedAt8 > 80000 && !firstPacketSeen &&
        HasRtcp(mediaType))
        raiseError(MEDIA_ERROR_NO_DATA, "No Media Data received", "RTP");
    iceAbortConnect(r);
    if (dtlsRtp) dtlsRtp->Abort();
    if (dtlsRtcp) dtlsRtcp->Abort();
    earlyDtls.Close();
    releaseTurn();
    TurnTimerStop(&turnRtp);
    TurnTimerStop(&turnRtcp);
    stream.Stop();
    for (ITimer* t : timers) t->Cancel();
    verdict = true;
    recording.Close();
    setState(MediaChannelState::Closing);
    // A UDP socket is shut down once one byte from a fresh socket has woken its receive.
    ISocket* udpSockets[3] = {rtp, rtcp, mc};
    u16 ports[3] = {localRtpPort, localRtcpPort, mcPort};
    char mcText[64];
    str::ip_to_text(mcText, sizeof mcText, mcAddr, false);
    for (int i = 0; i < 3; i++) {
        if (!udpSockets[i]) continue;
        if (!ports[i]) {
            udpSockets[i]->Shutdown();
            continue;
        }
        closeTasks[i] = new CloseSocket(loop, udp, ipv6, udpSockets[i], i == 2 ? mcText : localAddrCopy, ports[i],
                                        logger);
        closeTasks[i]->Start(&closeTaskUser);
    }
    for (ISocket* s : {listener, connection, turnTcp, turnTcpAlt, turnTcpRtcp}) if (s) s->Shutdown();
    // The owner hears of the close from a later pass, also when nothing was left to close.
    posts.Request();
}

void MediaChannel::releaseTurn()
{
    if (turnRtp->State() != TurnState::Idle && (turnServer[0].tcp ? turnTcp : rtp)) turnRtp->releaseAllocation();
    if (turnRtcp->State() != TurnState::Idle && (turnServer[0].tcp ? turnTcpRtcp : rtcp))
        turnRtcp->releaseAllocation();
}

void MediaChannel::SocketShutdown(ISocket* socket, shutdownReason why)
{
    LOG("MediaChannel(%p,%p,%d,%d)::SocketShutdown %d (%p,%p,%p)", (void*)this, (void*)socket, closing(), ToInt(mediaType),
        why, (void*)rtp, (void*)rtcp, (void*)mc);
    bool wasTurnTcp = socket == turnTcp, wasTurnTcpAlt = socket == turnTcpAlt, wasTurnTcpRtcp = socket == turnTcpRtcp;
    // A socket that could not even be opened (no descriptor left) would fail at every port
    // alike: the search ends as if the range were exhausted, and gathering reports once.
    if (!closing() && why == SOCKET_SHUTDOWN_OPEN_FAILED &&
        ((socket == rtp && rtpBindPending) || (socket == rtcp && rtcpBindPending))) {
        if (socket == rtp) {
            bindFailed = true;
            rtpBindPending = false;
        }
        // A socket object stands in, unbound, as after a search that found no free port.
        ISocket*& slot = socket == rtp ? rtp : rtcp;
        slot = udp->CreateSocket(loop, this, logger, ipv6, nullptr);
        delete socket;
        rtcpBindPending = false;
        portsExhausted = gatheringFinished = true;
        tryInitialized();
        return;
    }
    if (!closing() && socket == rtp && rtpBindPending && rtcpBindPending) {
        delete rtp;
        rtp = udp->CreateSocket(loop, this, logger, ipv6, nullptr);
        rtp->Bind(localAddrCopy, cursor);
        return;
    }
    auto at = std::find(retired.begin(), retired.end(), socket);
    if (at != retired.end()) retired.erase(at);
    for (ISocket** s : {&rtp, &rtcp, &mc, &listener, &connection, &turnTcp, &turnTcpAlt, &turnTcpRtcp})
        if (*s == socket) *s = nullptr;
    delete socket;
    // A TURN connection that ends takes its client's allocation with it.
    if (!closing()) {
        if (wasTurnTcp && (!alternatePending() || (turnServer[1].tcp && !turnTcpAlt)))
            turnRtp->turnTcpShutdown();
        if (wasTurnTcpAlt && (!turnRtp->serverPort || (!turnTcp && turnServer[0].tcp)))
            turnRtp->turnTcpShutdown();
        if (wasTurnTcpRtcp) turnRtcp->turnTcpShutdown();
    }
    checkClosed();
}

void MediaChannel::CloseSocketComplete(CloseSocket* task)
{
    LOG("MediaChannel(%p,rtp=%p,rtcp=%p,mc=%p)::CloseSocketComplete tasks %p == (%p,%p)", (void*)this, (void*)rtp,
        (void*)rtcp, (void*)mc, (void*)task, (void*)closeTasks[0], (void*)closeTasks[1]);
    ISocket* sockets[3] = {rtp, rtcp, mc};
    for (int i = 0; i < 3; i++) {
        if (closeTasks[i] != task) continue;
        closeTasks[i] = nullptr;
        if (sockets[i]) sockets[i]->Shutdown();
    }
    checkClosed();
}

bool MediaChannel::closeComplete() const
{
    for (DnsRequest* l : lookups)
        if (l) return false;
    for (CloseSocket* t : closeTasks)
        if (t) return false;
    return !rtp && !rtcp && !mc && !listener && !connection && !turnTcp && !turnTcpAlt && !turnTcpRtcp && retired.empty() && !recording.UploadExists();
}

// Deletes the channel (through the owner) when the close has finished and no posted outcome is
// left: the last statement of every caller.
void MediaChannel::checkClosed()
{
    posts.CheckClose();
}

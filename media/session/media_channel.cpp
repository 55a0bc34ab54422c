#include "media/session/media_channel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "media/media.h"
#include "media/media_config.h"
#include "media/session/dns_request.h"
#include "sdk/common/base/ms_clock.h"
#include "sdk/common/dns/dns.h"
#include "sdk/common/dns/network.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/text/str_ip.h"

#define LOG(...) InstanceLogPrintf(logger, MEDIA_CHANNEL_LOG_FLAG, __VA_ARGS__)

namespace {

byte* parsedAddress(const char* text, byte out[16])
{
    const char* end = nullptr;
    u16 prefix = 0;
    str::ip_addr a = str::text_to_ip(text ? text : "", &end, &prefix);
    memcpy(out, a.b, 16);
    return out;
}

char* copy(const char* text)
{
    return text ? strdup(text) : nullptr;
}

} // namespace

MediaChannel::MediaChannel(const MediaChannelParams& p)
    : Ice(p.iomux, p.log, p.interfaceNumber, p.interfaceCount),
      SctpRtc(this, p.log, p.dropMediaTx, p.dropMediaRx),
      media(p.media),
      loop(p.iomux),
      logger(p.log),
      endpoints(p.endpoints),
      local(p.local),
      udp(p.udp),
      tcp(p.tcp),
      socketContext(p.socketContext),
      dns(nullptr),
      state(mediaChannelStates, MediaChannelState::Idle, {"MediaChannel", this, p.log, MEDIA_CHANNEL_LOG_FLAG}),
      localAddrCopy(strdup(p.localAddr ? p.localAddr : "")),
      cursor(p.minPort),
      lastPort(p.maxPort),
      mediaType(p.mediaType),
      ipv6(p.ipv6),
      rtpOverTcp(p.rtpOverTcp),
      primary(p.primary),
      noReport(p.mediaType == MediaType::AppSharing || p.rtpOverTcp),
      rtpBuffer(new byte[bufferSize]),
      turnRtp(nullptr),
      turnRtcp(nullptr),
      stunSlowFlag(p.stunSlow),
      turnOnlyFlag(p.turnOnly),
      payloadType(p.mediaType == MediaType::Audio ? 8 : p.mediaType == MediaType::Video ? 102 : 5000),
      dropRx(p.dropMediaRx),
      stream(this, p.mediaType, p.mediaType == MediaType::AppSharing || p.rtpOverTcp),
      recording(p.iomux, p.tcp, p.tlsProvider, parsedAddress(p.localAddr, localAddr), p.recordingUrl,
                p.recordingGuid, p.mediaType, p.log, p.recordOn, p.currentUserSip, p.recordingUsername,
                p.recordingPassword)
{
    // Each client's context is the member that holds it.
    turnRtp = new Turn(loop, logger, this, &turnRtp, 0);
    turnRtcp = new Turn(loop, logger, this, &turnRtcp, 1);
    for (ITimer*& t : timers) t = new ITimer(loop, this);
    dns = IDns::Create(loop);

    localAddrText = localAddrCopy;
    localRtpPort = 0;
    stunSlow = p.stunSlow;
    turnOnly = p.turnOnly;
    iceNoHost = p.iceNoHost || !strncmp(localAddrCopy, "192.0.0.", 8);
    stunList = copy(p.stunServers);
    turnList = copy(p.turnServers);
    SetTurnCredentials(p.turnUsername, p.turnPassword);
    stream.SetDrop((unsigned)(p.dropMediaTx > 0 ? p.dropMediaTx : 0), (unsigned)(dropRx > 0 ? dropRx : 0));
    dropCountdown = dropRx > 0 ? 100 / (unsigned)dropRx : 0;
    stream.SetLocalAddress(localAddrCopy);
    stream.SetLog(logger, MEDIA_CHANNEL_LOG_FLAG, this);

    if (rtpOverTcp) {
        LOG("MediaChannel(%p)::MediaChannel %s:%d (%s)", (void*)this, localAddrCopy, cursor, "RTP over TCP");
        dtlsRtp = new Dtls(loop, this, 3, logger);
        tcpBuffer = new byte[bufferSize];
        listener = tcp->CreateSocket(loop, this, logger, ipv6, nullptr);
        listener->Bind(localAddrCopy, 0);
        return;
    }
    if (strcmp(localAddrCopy, "127.0.0.1")) {
        if (!ipv6) parseStunServers(stunList);
        parseTurnServers(turnList);
    }
    LOG("MediaChannel(%p)::MediaChannel %s:%d (%s)", (void*)this, localAddrCopy, cursor,
        turnServer[0].tcp ? "tcp" : "udp");
    rtp = udp->CreateSocket(loop, this, logger, ipv6, nullptr);
    dtlsRtp = new Dtls(loop, this, 3, logger);
    rtp->Bind(localAddrCopy, cursor);
    bool rtcpComponent = HasRtcp(mediaType);
    if (rtcpComponent) {
        rtcpBuffer = new byte[bufferSize];
        rtcpBindPending = true;
        rtcp = udp->CreateSocket(loop, this, logger, ipv6, nullptr);
        dtlsRtcp = new Dtls(loop, this, 4, logger);
    }
    if (turnServer[0].tcp || turnServer[1].tcp) {
        turnStream[0] = new TurnTcpStream();
        turnTcp = tcp->CreateSocket(loop, this, logger, ipv6, nullptr);
        turnTcpAlt = tcp->CreateSocket(loop, this, logger, ipv6, nullptr);
        if (rtcpComponent) {
            turnStream[1] = new TurnTcpStream();
            turnTcpRtcp = tcp->CreateSocket(loop, this, logger, ipv6, nullptr);
        }
    }
}

MediaChannel::~MediaChannel()
{
    LOG("MediaChannel(%p)::~MediaChannel remote (%p,%p,%p)", (void*)this, (void*)rtp, (void*)rtcp, (void*)mc);
    iceAbortConnect(1);
    releaseTurn();
    delete dtlsRtp;
    delete dtlsRtcp;
    delete endpoint;
    for (ISocket* s : {rtp, rtcp, mc, listener, connection, turnTcp, turnTcpAlt, turnTcpRtcp}) delete s;
    for (ISocket* s : retired) delete s;
    for (ITimer* t : timers) delete t;
    for (DnsRequest* r : lookups) delete r;
    delete dns;
    delete turnRtp;
    delete turnRtcp;
    delete[] rtpBuffer;
    delete[] rtcpBuffer;
    delete[] tcpBuffer;
    delete turnStream[0];
    delete turnStream[1];
    if (proxies) HTTPProxy::DeleteList(proxies);
    delete proxies;
    if (turnError) {
        turnError->Clear();
        delete turnError;
    }
    free(localAddrCopy);
    free(stunList);
    free(turnList);
    for (char* s : stunNames) free(s);
    for (TurnServer& t : turnServer) {
        free(t.host);
        free(t.address);
    }
}

void MediaChannel::setState(MediaChannelState next)
{
    state.Move(next);
}

void MediaChannel::raiseError(int code, const char* text, const char* src)
{
    UMedia* user = media->ChannelUser();
    if (user) user->MediaEventReceived(media->ChannelMedia(), CHANNEL_MEDIA_ERROR, new MediaChannelError(code, text, src));
}

void MediaChannel::CleanSrtpKeys()
{
    stream.SetSrtp(nullptr, nullptr, nullptr, nullptr);
}

void MediaChannel::RtpSend(const byte* data, int len, u32 timestamp, i16 gap, bool marker)
{
    if (len < 0) return;
    stream.RtpSend(data, (size_t)len, timestamp, gap, marker);
}

void MediaChannel::RtcpSend(const byte* packet, int len)
{
    if (len < 0) return;
    stream.RtcpSend(packet, (size_t)len);
}

void MediaChannel::SendFullIntraRequest(bool repeat)
{
    stream.SendFullIntraRequest(repeat);
}

void MediaChannel::RtpDtmf(char digit, u8 pt)
{
    stream.RtpDtmf(digit, pt);
}

void MediaChannel::TimerOnTimeout(ITimer* timer)
{
    if (timer == timers[TimerIce]) iceTimeout();
    else if (timer == timers[TimerSctpHandshake]) SctpRtc::TimerOnTimeout(SctpRtc::handshakeTimer);
    else if (timer == timers[TimerSctpData]) SctpRtc::TimerOnTimeout(SctpRtc::dataTimer);
    else if (timer == timers[TimerDtlsRtp] && dtlsRtp) dtlsRtp->dtlsTimeout();
    else if (timer == timers[TimerDtlsRtcp] && dtlsRtcp) dtlsRtcp->dtlsTimeout();
    else if (timer == timers[TimerTurnRtp]) turnRtp->TimerOnTimeout();
    else if (timer == timers[TimerTurnRtcp]) turnRtcp->TimerOnTimeout();
    else if (timer == timers[TimerFir]) stream.TimerExpired(RtpTimer::FullIntraRequest);
    else if (timer == timers[TimerReport]) stream.TimerExpired(RtpTimer::Report);
    else if (timer == timers[TimerDtmf]) stream.TimerExpired(RtpTimer::Dtmf);
    else if (timer == timers[TimerLoss]) stream.TimerExpired(RtpTimer::LossWindow);
}

// Ice user operations.

ISocket* MediaChannel::iceRtpSocket()
{
    return rtpOverTcp ? listener : rtp;
}
ISocket* MediaChannel::iceRtcpSocket()
{
    return rtcp;
}
ISocket* MediaChannel::iceTcpSocket()
{
    return connection;
}
ISocket* MediaChannel::iceMediaRtpSocket()
{
    return iceRtpSocket();
}
ISocket* MediaChannel::iceMediaRtcpSocket()
{
    return rtcp;
}
ISocket* MediaChannel::iceMediaTcpSocket()
{
    return connection;
}
ISocket* MediaChannel::iceTurnRtpSocket()
{
    return turnServer[0].tcp ? turnTcp : rtp;
}
ISocket* MediaChannel::iceTurnRtcpSocket()
{
    return turnServer[0].tcp ? turnTcpRtcp : rtcp;
}

void MediaChannel::iceTimerStart(unsigned ms)
{
    if (!closing()) timers[TimerIce]->Start(ms);
}

void MediaChannel::iceTimerStop()
{
    timers[TimerIce]->Cancel();
}

bool MediaChannel::iceClaimNomination()
{
    return media->iceClaimNomination();
}

// UMediaEndpoint: pass-throughs to the session's user.

void MediaChannel::RtpRecv(const byte* data, int len, u32 timestamp, i16 difference, bool marker)
{
    if (UMedia* u = media->ChannelUser()) u->MediaRtpRecvResult(media->ChannelMedia(), data, len, timestamp, difference, marker);
}

void MediaChannel::RtpSendResult(unsigned v1, unsigned v2, unsigned v3)
{
    if (UMedia* u = media->ChannelUser()) u->MediaRtpSendResult(media->ChannelMedia(), v1, v2, v3);
}

void MediaChannel::SctpRecv(const byte* data, int len)
{
    if (UMedia* u = media->ChannelUser()) u->MediaSctpRecvResult(media->ChannelMedia(), data, len);
}

void MediaChannel::SctpRecvAck(unsigned number)
{
    if (UMedia* u = media->ChannelUser()) u->MediaSctpRecvAck(media->ChannelMedia(), number);
}

void MediaChannel::EndpointEvent(uintptr_t v1, uintptr_t v2, uintptr_t v3, uintptr_t v4)
{
    if (UMedia* u = media->ChannelUser()) u->MediaEndpointEvent(media->ChannelMedia(), v1, v2, v3, v4);
}

void MediaChannel::SctpSend(const byte* data, int len, unsigned number)
{
    if (transportUsable() && len >= 0) SctpRtc::SctpSend(data, (size_t)len, (int)number);
}

u16 MediaChannel::GetRtpSequence()
{
    return stream.GetRtpSequence();
}

void MediaChannel::MediaEvent(unsigned type, void* data)
{
    if (UMedia* u = media->ChannelUser()) u->MediaEventReceived(media->ChannelMedia(), type, data);
}

// URtpStream.

u64 MediaChannel::RtpNow()
{
    return MsClock();
}

void MediaChannel::RtpTimerStart(RtpTimer timer, unsigned ms)
{
    static const TimerIndex index[] = {TimerReport, TimerDtmf, TimerFir, TimerLoss};
    if (!closing()) timers[index[(int)timer]]->Start(ms);
}

void MediaChannel::RtpTimerStop(RtpTimer timer)
{
    static const TimerIndex index[] = {TimerReport, TimerDtmf, TimerFir, TimerLoss};
    timers[index[(int)timer]]->Cancel();
}

bool MediaChannel::RtpTransportUsable()
{
    return transportUsable();
}

// Not while the relay is in use over a TURN-over-TCP connection that is gone; the carrier of
// RTP must exist.
bool MediaChannel::transportUsable() const
{
    if (closing() || (relayInUse && turnServer[0].tcp && !turnTcp)) return false;
    return rtpOverTcp ? connection != nullptr : rtp != nullptr;
}

void MediaChannel::RtpDeliver(const byte* payload, int len, u32 timestamp, i16 difference, bool marker)
{
    if (endpoint) endpoint->Recv(payload, len, timestamp, difference, marker);
}

void MediaChannel::RtpFirstMedia(u32 ssrc, u8 pt)
{
    UMedia* u = media->ChannelUser();
    if (!u) return;
    char text[64];
    str::ip_to_text(text, sizeof text, sourceAddr, false);
    u->MediaRtpRecv(media->ChannelMedia(), text, sourcePort, ssrc, pt);
}

void MediaChannel::RtpDtmfStart(char digit)
{
    LOG("MediaChannel(%p) received rtpDtmf start %c", (void*)this, digit);
    if (UMedia* u = media->ChannelUser()) u->MediaRtpDtmfNearStart(media->ChannelMedia(), digit);
}

void MediaChannel::RtpDtmfEnd(char digit)
{
    LOG("MediaChannel(%p) received rtpDtmf %c", (void*)this, digit);
    if (UMedia* u = media->ChannelUser()) u->MediaRtpDtmfNear(media->ChannelMedia(), digit);
}

void MediaChannel::RtpEvent(unsigned type, void* data)
{
    if (type == CHANNEL_MEDIA_ERROR) {
        MediaChannelError* e = (MediaChannelError*)data;
        LOG("MediaChannel(%p)::RtpEvent Error:%s", (void*)this, e->errorText ? e->errorText : "");
    }
    UMedia* u = media->ChannelUser();
    if (u) {
        u->MediaEventReceived(media->ChannelMedia(), type, data);
        return;
    }
    if (type == CHANNEL_MEDIA_STATISTICS) delete (MediaStatistics*)data;
    if (type == CHANNEL_MEDIA_ERROR) {
        MediaChannelError* e = (MediaChannelError*)data;
        free(e->errorText);
        free(e->src);
        delete e;
    }
}

// The recording tap.

void MediaChannel::RecordingStopped(const char* error)
{
    LOG("MediaChannel(%p)::RecordingStopped error: %s", (void*)this, error ? error : "");
    if (UMedia* u = media->ChannelUser()) u->RecordingStopped(media->ChannelMedia(), error);
    if (!error) return;
    char text[256];
    snprintf(text, sizeof text, "Recording failed (%s)", error);
    raiseError(MEDIA_ERROR_RECORDING, text, "RTP");
}

void MediaChannel::RecordingStarted()
{
    LOG("MediaChannel(%p)::RecordingStarted", (void*)this);
    if (UMedia* u = media->ChannelUser()) u->RecordingStarted(media->ChannelMedia());
}

void MediaChannel::RecordingCloseComplete()
{
    LOG("MediaChannel(%p)::RecordingCloseComplete", (void*)this);
    checkClosed();
}

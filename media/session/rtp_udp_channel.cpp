#include "media/session/rtp_udp_channel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "media/media_config.h"
#include "media/rtp/media_demux.h"
#include "media/session/srtp_keys.h"
#include "sdk/common/base/ms_clock.h"
#include "sdk/common/text/str_ip.h"
#include "sdk/common/wire/byte_order.h"

RtpUdpChannel::RtpUdpChannel(IoMux* loop, ISocketProvider* udp, URtpUdpChannel* user, const char* local,
                             u16 rtpPort, int mediaType)
    : loop(loop), user(user), stream(this, mediaType, false)
{
    strncpy(localAddr, local, sizeof localAddr - 1);
    localAddr[sizeof localAddr - 1] = 0;
    stream.SetLocalAddress(localAddr);
    for (ITimer*& t : timers) t = new ITimer(loop, this);
    dtlsTimer = new ITimer(loop, this);
    bool v6 = strchr(localAddr, ':') != nullptr;
    rtp = udp->CreateSocket(loop, this, nullptr, v6, nullptr);
    rtcp = udp->CreateSocket(loop, this, nullptr, v6, nullptr);
    open = 2;
    rtp->Bind(localAddr, rtpPort);
}

RtpUdpChannel::~RtpUdpChannel()
{
    for (ITimer* t : timers) delete t;
    delete dtlsTimer;
    delete dtls;
    delete rtp;
    delete rtcp;
}

void RtpUdpChannel::SocketBindResult(ISocket* socket, const char* addr, u16 port)
{
    if (closing) return;
    if (socket == rtp) {
        if (!port) {
            user->RtpUdpBound(this, 0);
            return;
        }
        rtp->Recv(rtpBuf, sizeof rtpBuf, true);
        rtcp->Bind(localAddr, (u16)(port + 1));
        rtpPortBound = port;
        return;
    }
    if (port) rtcp->Recv(rtcpBuf, sizeof rtcpBuf, true);
    user->RtpUdpBound(this, port ? rtpPortBound : 0);
}

void RtpUdpChannel::Connect(const char* remoteAddr, u16 rtpPort, u16 rtcpPort, bool mux)
{
    setRemote(remoteAddr, rtpPort, rtcpPort, mux);
    stream.StartMedia();
}

void RtpUdpChannel::ConnectDtls(const char* remoteAddr, u16 rtpPort, bool server, ISSLSocketContext* context,
                                const byte* fingerprint, u8 fingerprintLength)
{
    setRemote(remoteAddr, rtpPort, rtpPort, true);
    dtlsServer = server;
    dtls = new Dtls(loop, this, 3, nullptr);
    char text[80];
    snprintf(text, sizeof text, strchr(remoteAddr, ':') ? "[%s]:%u" : "%s:%u", remoteAddr, rtpPort);
    dtls->dtlsConnect(server, 4, text, context, fingerprint, fingerprintLength, false);
}

void RtpUdpChannel::setRemote(const char* remoteAddr, u16 rtpPort, u16 rtcpPort, bool mux)
{
    const char* end = nullptr;
    u16 prefix = 0;
    str::ip_addr a = str::text_to_ip(remoteAddr, &end, &prefix);
    memcpy(remote, a.b, 16);
    remoteRtpPort = rtpPort;
    remoteRtcpPort = mux ? rtpPort : rtcpPort;
    rtcpMux = mux;
    latch.SetRemote(remote, rtpPort);
    stream.SetRtcpMux(mux);
}

void RtpUdpChannel::Close()
{
    if (closing) return;
    if (dtlsConnectedAt8 && (u32)(MsClock() * 8) - dtlsConnectedAt8 > 80000 && stream.Stats().PacketsReceived() == 0)
        user->RtpUdpEvent(this, CHANNEL_MEDIA_ERROR, new MediaChannelError(MEDIA_ERROR_NO_DATA, "No Media Data received", "RTP"));
    if (dtls) dtls->Abort();
    dtlsTimer->Cancel();
    stream.Stop();
    closing = true;
    rtp->Shutdown();
    rtcp->Shutdown();
}

void RtpUdpChannel::SocketShutdown(ISocket* socket, shutdownReason reason)
{
    if (!closing) {
        // A socket that failed on its own: the bind of its port.
        if (socket == rtp || socket == rtcp) user->RtpUdpBound(this, 0);
        return;
    }
    if (--open == 0) user->RtpUdpClosed(this);
}

bool RtpUdpChannel::fromRemote(const byte* addr, u16 port, u16 expected) const
{
    return port == expected && memcmp(addr, remote, 16) == 0;
}

void RtpUdpChannel::SocketRecvFromResult(ISocket* socket, void* buf, size_t len, const byte* addr, u16 port)
{
    if (closing) return;
    byte* p = (byte*)buf;
    if (socket == rtp) {
        switch (ClassifyMediaDatagram(p, len, rtcpMux)) {
        case MediaDatagramKind::Control: // no ICE or TURN on this path
            if (dtls) dtls->dtlsRecv(p, len, addr, port);
            break;
        case MediaDatagramKind::Rtcp:
            if (fromRemote(addr, port, remoteRtpPort)) stream.ReceiveRtcp(p, len);
            break;
        case MediaDatagramKind::Rtp:
            if (remoteRtpPort) receiveRtp(p, len, addr, port);
            break;
        }
        rtp->Recv(rtpBuf, sizeof rtpBuf, true);
        return;
    }
    if (socket == rtcp) {
        if (len && p[0] >= 128 && fromRemote(addr, port, remoteRtcpPort)) stream.ReceiveRtcp(p, len);
        rtcp->Recv(rtcpBuf, sizeof rtcpBuf, true);
    }
}

void RtpUdpChannel::receiveRtp(byte* p, size_t len, const byte* addr, u16 port)
{
    // What the media plane drops anyway (a short datagram, another version, media not yet
    // started) never reaches the latch.
    if (len < 12 || p[0] >> 6 != 2 || !stream.MediaStarted()) return;
    if (!latch.Check(addr, port, GetBe32(p + 8), stream.Stats().RemoteSsrc() != 0)) return;
    if (memcmp(latch.Current(), remote, 16) != 0 || latch.CurrentPort() != remoteRtpPort) {
        // Moved: media and (without multiplexing, to the port after it) RTCP follow.
        memcpy(remote, latch.Current(), 16);
        remoteRtpPort = latch.CurrentPort();
        remoteRtcpPort = rtcpMux ? remoteRtpPort : (u16)(remoteRtpPort + 1);
    }
    stream.ReceiveRtp(p, len);
}

void RtpUdpChannel::TimerOnTimeout(ITimer* timer)
{
    if (timer == dtlsTimer && dtls) dtls->dtlsTimeout();
    for (int i = 0; i < 4; i++)
        if (timers[i] == timer) stream.TimerExpired((RtpTimer)i);
}

u64 RtpUdpChannel::RtpNow()
{
    return MsClock();
}

void RtpUdpChannel::RtpTimerStart(RtpTimer timer, unsigned ms)
{
    if (!closing) timers[(int)timer]->Start(ms);
}

void RtpUdpChannel::RtpTimerStop(RtpTimer timer)
{
    timers[(int)timer]->Cancel();
}

void RtpUdpChannel::RtpTransmit(RtpComponent component, const byte* data, size_t len)
{
    bool onRtp = component == RtpComponent::Rtp || rtcpMux;
    ISocket* s = onRtp ? rtp : rtcp;
    u16 port = onRtp ? remoteRtpPort : remoteRtcpPort;
    if (closing || !s || port < 2) return;
    s->SendTo(data, len, remote, port);
}

void RtpUdpChannel::RtpDeliver(const byte* payload, int len, u32 timestamp, i16 difference, bool marker)
{
    user->RtpUdpRecv(this, payload, len, timestamp, difference, marker);
}

void RtpUdpChannel::RtpDtmfEnd(char digit)
{
    user->RtpUdpDtmf(this, digit, true);
}

void RtpUdpChannel::RtpEvent(unsigned type, void* data)
{
    user->RtpUdpEvent(this, type, data);
}

void RtpUdpChannel::dtlsConnected(unsigned id)
{
    dtlsConnectedAt8 = (u32)(MsClock() * 8);
    user->RtpUdpConnected(this);
}

void RtpUdpChannel::dtlsTimerStart(unsigned id, unsigned ms)
{
    if (!closing) dtlsTimer->Start(ms);
}

void RtpUdpChannel::dtlsTimerStop(unsigned id)
{
    dtlsTimer->Cancel();
}

void RtpUdpChannel::dtlsConnectionClosed(unsigned id, int error)
{
    if (!error) return;
    char text[64];
    snprintf(text, sizeof text, "DTLS failed with error code %u", (unsigned)error);
    user->RtpUdpEvent(this, CHANNEL_MEDIA_ERROR, new MediaChannelError(MEDIA_ERROR_DTLS, text, "RTP"));
}

void RtpUdpChannel::dtlsSend(unsigned id, const byte* data, size_t length)
{
    if (!closing && rtp && remoteRtpPort) rtp->SendTo(data, length, remote, remoteRtpPort);
}

void RtpUdpChannel::DtlsRecvApplicationData(unsigned id, byte* buffer, size_t length)
{
    free(buffer);
}

void RtpUdpChannel::dtlsSrtpKeys(unsigned id, const byte* material, const char* profile)
{
    ISrtpSession* tx = nullptr;
    ISrtpSession* rx = nullptr;
    if (!SrtpSessionsFromDtls(material, profile, dtlsServer, &tx, &rx)) return;
    stream.SetSrtp(tx, rx, nullptr, nullptr);
    stream.StartMedia();
}

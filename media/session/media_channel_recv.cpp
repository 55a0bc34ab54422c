// What arrives on the channel's sockets (TURN ChannelData, TURN, STUN, DTLS, RTCP, RTP; RFC 4571
// frames on an RTP-over-TCP connection) and where the channel's packets go.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/media.h"
#include "media/rtp/media_demux.h"
#include "media/session/media_channel.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/text/str_ip.h"
#include "sdk/common/wire/byte_order.h"

#define LOG(...) InstanceLogPrintf(logger, MEDIA_CHANNEL_LOG_FLAG, __VA_ARGS__)

namespace {

// A ChannelData message from the relay becomes its payload from the bound peer; the result is
// its channel number, 0 for anything else (left as it is).
u16 unwrapChannelData(const Turn& turn, byte** p, size_t* len, const byte** addr, u16* port)
{
    if ((*p)[0] < 64 || (*p)[0] >= 128) return 0;
    ChannelDataView v;
    if (!ReadChannelData(*p, *len, turn.Peers().size(), &v) || v.len == 0) return 0;
    const TurnPeer& peer = turn.Peers()[v.index];
    *addr = peer.address;
    *port = peer.port;
    *p = const_cast<byte*>(v.data);
    *len = v.len;
    return (u16)(TURN_FIRST_CHANNEL + v.index);
}

}  // namespace

void MediaChannel::SocketRecvFromResult(ISocket* socket, void* buf, size_t len, const byte* addr, u16 port)
{
    char text[64];
    str::ip_to_text(text, sizeof text, addr, false);
    LOG("MediaChannel(%p,%p,%d)::SocketRecvFromResult recv=%d %s Media=%s", (void*)this, (void*)socket, ToInt(mediaType),
        (int)len, text, MediaTypeName(mediaType));
    if (closing()) return;
    if (socket == rtp || socket == mc) {
        if (len > 0) mediaRecvEvent(socket, (byte*)buf, len, addr, port);
        if (closing()) return;
        if (socket == rtp && rtp) rtp->Recv(rtpBuffer, bufferSize, true);
        if (socket == mc && mc) mc->Recv(rtpBuffer, bufferSize, true);
        return;
    }
    if (socket == rtcp) {
        if (len > 0) mediaRtcpRecvEvent(socket, (byte*)buf, len, addr, port);
        if (!closing() && rtcp) rtcp->Recv(rtcpBuffer, bufferSize, true);
    }
}

void MediaChannel::mediaRecvEvent(ISocket* socket, byte* p, size_t len, const byte* addr, u16 port)
{
    LOG("MediaChannel(%p,%p)::mediaRecvEvent recv=%d ch0=0x%x", (void*)this, (void*)socket, (int)len, p[0]);
    u16 channel = unwrapChannelData(*turnRtp, &p, &len, &addr, &port);
    MediaDatagramKind kind = ClassifyMediaDatagram(p, len, rtcpMuxInUse);
    if (kind == MediaDatagramKind::Control) {
        if (turnRtp->isTurnResponse(p, (int)len)) {
            if (alternatePending() && !memcmp(addr, turnRtp->alternateServerAddress, 16) &&
                port == turnRtp->alternateServerPort) {
                LOG("MediaChannel(%p)::mediaRecvEvent Using TurnAlt", (void*)this);
                promoteAlternate();
            }
            if (alternatePending() && !memcmp(addr, turnRtp->serverAddress, 16) && port == turnRtp->serverPort) {
                LOG("MediaChannel(%p)::mediaRecvEvent Cancelling TurnAlt", (void*)this);
                cancelAlternate();
            }
            if (turnRtp->iceTurnRecv(socket, addr, port, localRtpPort, localAddr, p, (int)len)) return;
        }
        bool relayed = channel != 0;
        if (iceStunRecv(socket, addr, port, relayed ? turnRtp->relayedPort : localRtpPort,
                        relayed ? turnRtp->relayedAddress : localAddr, p, (int)len, channel))
            return;
        // The peer's handshake may have begun from another of its addresses before our agent
        // chose this one: the chosen pair's is the peer's.
        bool fromRemote = !memcmp(addr, remoteAddr, 16) && port == remoteRtpPort;
        if (dtlsRtp && fromRemote) dtlsRtp->dtlsPeerMoved(addr, port);
        if (!dtlsRtp || !dtlsRtp->dtlsRecv(p, len, addr, port)) earlyDtls.Keep(false, p, len, addr, port);
        return;
    }
    if (kind == MediaDatagramKind::Rtcp) {
        if (!rtcp) return;
        bool fromRemote = !memcmp(addr, remoteAddr, 16) && port == remoteRtpPort;
        if (fromRemote) stream.ReceiveRtcp(p, len);
        return;
    }
    rtpReceive(p, len, addr, port);
}

void MediaChannel::rtpReceive(byte* p, size_t len, const byte* addr, u16 port)
{
    if (!endpoint || mediaNotStarted || len < 12 || p[0] >> 6 != 2) return;
    memcpy(sourceAddr, addr, 16);
    sourcePort = port;
    firstPacketSeen = true;
    stream.ReceiveRtp(p, len);
}

void MediaChannel::RtpPlainSent(const byte* header, size_t headerLen, const byte* payload, size_t len)
{
    recording.RtpSend(header, headerLen, payload, len);
}

void MediaChannel::RtpPlainReceived(const byte* packet, size_t len)
{
    recording.RtpRecv(packet, len);
}

bool MediaChannel::RtpAccept(u32 ssrc)
{
    if (!latch.Armed()) return true;
    if (!latch.Check(sourceAddr, sourcePort, ssrc, stream.Stats().RemoteSsrc() != 0)) return false;
    if (memcmp(latch.Current(), remoteAddr, 16) || latch.CurrentPort() != remoteRtpPort) {
        char from[64], to[64];
        str::ip_to_text(from, sizeof from, remoteAddr, false);
        str::ip_to_text(to, sizeof to, latch.Current(), false);
        LOG("MediaChannel(%p) mediaAddr changed %s:%d %s:%d", (void*)this, from, remoteRtpPort, to, latch.CurrentPort());
        memcpy(remoteAddr, latch.Current(), 16);
        remoteRtpPort = latch.CurrentPort();
        if (rtcpMuxInUse) remoteRtcpPort = remoteRtpPort;
    }
    return true;
}

void MediaChannel::mediaRtcpRecvEvent(ISocket* socket, byte* p, size_t len, const byte* addr, u16 port)
{
    LOG("MediaChannel(%p,%p,%d,%d)::mediaRtcpRecvEvent recv=%d", (void*)this, (void*)socket, remoteRtpPort,
        remoteRtcpPort, (int)len);
    u16 channel = unwrapChannelData(*turnRtcp, &p, &len, &addr, &port);
    if (ClassifyMediaDatagram(p, len, false) == MediaDatagramKind::Control) {
        if (turnRtcp->iceTurnRecv(rtcp, addr, port, localRtcpPort, localAddr, p, (int)len)) return;
        bool relayed = channel != 0;
        if (iceStunRecv(rtcp, addr, port, relayed ? turnRtcp->relayedPort : localRtcpPort,
                        relayed ? turnRtcp->relayedAddress : localAddr, p, (int)len, channel))
            return;
        if (dtlsRtcp && dtlsRtcp->dtlsRecv(p, len, addr, port)) return;
        earlyDtls.Keep(true, p, len, addr, port);
    }
    u16 expected = rtcpMuxInUse ? remoteRtpPort : remoteRtcpPort;
    if (memcmp(addr, remoteAddr, 16) || port != expected) return;
    stream.ReceiveRtcp(p, len);
}

// RTP over TCP: RFC 4571 frames into the RTP path.
void MediaChannel::tcpReceive(ISocket* socket, size_t len)
{
    size_t at = 0;
    while (at < len && !closing()) {
        size_t used = 0;
        const byte* frame = nullptr;
        size_t frameLen = 0;
        int r = framing.Next(tcpBuffer + at, len - at, &used, &frame, &frameLen);
        at += used;
        if (r < 0) {
            LOG("MediaChannel(%p,%p)::SocketRecvResult frame above %d bytes", (void*)this, (void*)socket,
                RFC4571_MAX_FRAME);
            socket->Shutdown();
            return;
        }
        if (r == 0) break;
        memcpy(rtpBuffer, frame, frameLen);
        mediaRecvEvent(socket, rtpBuffer, frameLen, connectionAddr, connectionPort);
    }
    if (!closing() && connection == socket) connection->Recv(tcpBuffer, bufferSize, true);
}

void MediaChannel::SocketRecvResult(ISocket* socket, void* buf, size_t len)
{
    if (closing()) return;
    if (socket == connection) tcpReceive(socket, len);
    else if (socket == turnTcp || socket == turnTcpRtcp) turnTcpReceive(socket, len);
}

// TURN over TCP: the proxy's answer first when tunnelled, then the stream cut into STUN messages
// and ChannelData frames, each taken as if it came from the client's server.
void MediaChannel::turnTcpReceive(ISocket* socket, size_t len)
{
    int i = socket == turnTcp ? 0 : 1;
    Turn* client = i ? turnRtcp : turnRtp;
    TurnTcpStream* in = turnStream[i];
    in->Added(len);
    for (;;) {
        const byte* data = nullptr;
        size_t size = 0;
        unsigned status = 0;
        TurnTcpEvent event = in->Next(&data, &size, &status);
        if (event == TurnTcpEvent::None) break;
        if (event == TurnTcpEvent::Overflow) {
            LOG("MediaChannel(%p,%p)::SocketRecvResult TURN frame above %d bytes", (void*)this, (void*)socket,
                (int)TurnTcpStream::capacity);
            socket->Shutdown();
            return;
        }
        if (event != TurnTcpEvent::Frame) {
            if (!tunnelAnswered(socket, event, data, size, status)) return;
            in->Consume(size);
            continue;
        }
        // Each frame is handled in a copy: unprotection works in place.
        memcpy(rtpBuffer, data, size);
        byte server[16];
        memcpy(server, client->serverAddress, 16);
        if (i) mediaRtcpRecvEvent(socket, rtpBuffer, size, server, client->serverPort);
        else mediaRecvEvent(socket, rtpBuffer, size, server, client->serverPort);
        if (closing() || (i ? turnTcpRtcp : turnTcp) != socket) return;
        in->Consume(size);
    }
    if (closing()) return;
    socket->Recv(in->Space(), in->Room(), true);
}

void MediaChannel::SocketListenResult(ISocket* socket, const char* addr, u16 port)
{
    LOG("MediaChannel(%p,%p)::SocketListenResult %s:%d", (void*)this, (void*)socket, addr ? addr : "", port);
    if (closing()) {
        socket->Accept(nullptr);
        return;
    }
    if (connection) {
        // Replaced: it ends through its own shutdown and is no longer the carrier.
        retired.push_back(connection);
        connection->Shutdown();
        connection = nullptr;
    }
    const char* end = nullptr;
    u16 prefix = 0;
    memcpy(connectionAddr, str::text_to_ip(addr ? addr : "", &end, &prefix).b, 16);
    connectionPort = port;
    socket->Accept(this);
}

void MediaChannel::SocketAcceptComplete(ISocket* socket)
{
    LOG("MediaChannel(%p,%p): SocketAcceptComplete", (void*)this, (void*)socket);
    connection = socket;
    framing = Rfc4571Reader();
    if (closing()) {
        socket->Shutdown();
        return;
    }
    connection->Recv(tcpBuffer, bufferSize, true);
}

void MediaChannel::iceSendto(ISocket* socket, const byte* data, int len, const byte addr[16], u16 port, bool viaTurn)
{
    char to[64];
    str::ip_to_text(to, sizeof to, addr, false);
    LOG("MediaChannel(%p,%p,%d,%d,%d,tcp=%d,closed=%d)::iceSendto %s:%d -> %s:%d len=%d turn=%d", (void*)this,
        (void*)socket, ToInt(mediaType), localRtpPort, localRtcpPort, rtpOverTcp, closing(), localAddrCopy, localRtpPort, to,
        port, len, viaTurn);
    if (isForeignSocket(socket) || len < 0) return;
    if (rtpOverTcp) {
        if (!connection || memcmp(addr, connectionAddr, 16) || (port != connectionPort && port != 9)) return;
        sendFramed(data, (size_t)len);
        return;
    }
    if (viaTurn) {
        if (turnRtp->relayedPort && (socket == rtp || socket == turnTcp)) {
            turnRtp->stunSend(data, len, addr, port);
            return;
        }
        if (turnRtcp->relayedPort && (socket == rtcp || socket == turnTcpRtcp)) {
            turnRtcp->stunSend(data, len, addr, port);
            return;
        }
    }
    if (!socket || turnOnlyFlag) return;
    if (iceNoHost && isPrivate(addr)) return;
    socket->SendTo(data, (size_t)len, addr, port);
}

bool MediaChannel::isForeignSocket(ISocket* socket) const
{
    return socket && socket != rtp && socket != rtcp && socket != listener && socket != connection &&
           socket != turnTcp && socket != turnTcpRtcp;
}

// IPv4 10/8, 172.16/12, 192.168/16; IPv6 fec0::/10, fc00::/7.
bool MediaChannel::isPrivate(const byte a[16])
{
    static const byte mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (!memcmp(a, mapped, 12))
        return a[12] == 10 || (a[12] == 172 && (a[13] & 0xF0) == 16) || (a[12] == 192 && a[13] == 168);
    return (a[0] == 0xfe && (a[1] & 0xC0) == 0xC0) || (a[0] & 0xFE) == 0xfc;
}

void MediaChannel::sendFramed(const byte* data, size_t len)
{
    if (!connection || len > 0xFFFF) return;
    std::vector<byte> frame(len + 2);
    PutBe16(frame.data(), (u16)len);
    memcpy(frame.data() + 2, data, len);
    connection->Send(frame.data(), frame.size());
}

void MediaChannel::RtpTransmit(RtpComponent component, const byte* data, size_t len)
{
    sendOnPath(component == RtpComponent::Rtcp, data, len);
}

// RTP (and multiplexed RTCP) to the current remote RTP port through the relay, the RTP-over-TCP
// connection or the RTP socket; RTCP otherwise to the remote RTCP port.
void MediaChannel::sendOnPath(bool rtcpComponent, const byte* data, size_t len)
{
    if (closing()) return;
    bool onRtp = !rtcpComponent || rtcpMuxInUse;
    u16 port = onRtp ? remoteRtpPort : remoteRtcpPort;
    if (port < 2) return;
    if (relayInUse) {
        (onRtp ? turnRtp : turnRtcp)->stunSend(data, (int)len, remoteAddr, port);
        return;
    }
    if (rtpOverTcp) {
        sendFramed(data, len);
        return;
    }
    ISocket* s = onRtp ? rtp : rtcp;
    if (s) s->SendTo(data, len, remoteAddr, port);
}

void MediaChannel::SocketSendResult(ISocket* socket)
{
    UMedia* u = media->ChannelUser();
    if (mediaType == MediaType::Audio)
        LOG("MediaChannel(%p,%p)::SocketSendResult %s", (void*)this, (void*)socket, socket == rtcp ? "RTCP" : "RTP");
    if (!u) return;
    if (mediaType == MediaType::AppSharing) u->MediaEndpointEvent(media->ChannelMedia(), 0, 0, 0, 0);
    else u->MediaRtpSendResult(media->ChannelMedia(), 0, 0, 0);
}

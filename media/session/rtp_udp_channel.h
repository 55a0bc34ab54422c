#pragma once
// A media plane on its own UDP sockets towards a peer address given directly, without ICE or
// DTLS: the path of a primary channel whose remote codec names the address, and of RTP peers
// that speak plain RTP or SRTP with keys agreed elsewhere. RTP goes from the RTP socket; RTCP
// from the RTCP socket (the port after RTP's) or, multiplexed, from the RTP socket. Received
// RTCP is taken only from the peer's address and port; RTP from a new source that keeps
// sending moves the stream to it (AddressLatch).
#include <cstddef>

#include "media/dtls/dtls.h"
#include "media/rtp/address_latch.h"
#include "media/session/rtp_stream.h"
#include "sdk/common/base/types.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/socket/socket.h"

class RtpUdpChannel;

class URtpUdpChannel {
public:
    // Both sockets are bound; rtpPort 0 when the bind failed.
    virtual void RtpUdpBound(RtpUdpChannel* channel, u16 rtpPort) = 0;
    virtual void RtpUdpRecv(RtpUdpChannel* channel, const byte* data, int len, u32 timestamp, i16 difference,
                            bool marker) = 0;
    virtual void RtpUdpDtmf(RtpUdpChannel* channel, char digit, bool end) = 0;
    // DTLS-SRTP: the handshake is done and the keys are in place.
    virtual void RtpUdpConnected(RtpUdpChannel* channel) = 0;
    // Media events as UMedia::MediaEventReceived gets them; the receiver deletes records.
    virtual void RtpUdpEvent(RtpUdpChannel* channel, unsigned type, void* data) = 0;
    // After Close, from a later loop pass: both sockets are gone; the owner may delete.
    virtual void RtpUdpClosed(RtpUdpChannel* channel) = 0;

protected:
    ~URtpUdpChannel() = default;
};

class RtpUdpChannel final : public USocket, public UTimer, public URtpStream, public UDtls {
public:
    // localAddr a literal; port 0 lets the system choose.
    RtpUdpChannel(IoMux* loop, ISocketProvider* udp, URtpUdpChannel* user, const char* localAddr, u16 rtpPort,
                  int mediaType);
    ~RtpUdpChannel();

    // Sends to and accepts from remoteAddr; starts media at once.
    void Connect(const char* remoteAddr, u16 remoteRtpPort, u16 remoteRtcpPort, bool rtcpMux);
    // The same with DTLS-SRTP on the RTP socket (RTCP multiplexed); media starts with the keys.
    void ConnectDtls(const char* remoteAddr, u16 remoteRtpPort, bool server, ISSLSocketContext* context,
                     const byte* remoteFingerprint, u8 remoteFingerprintLength);
    // Aborts DTLS, stops the media plane and shuts both sockets down; a stream that had DTLS for
    // over 10 s without receiving one RTP packet reports "No Media Data received" first.
    void Close();
    RtpStream& Stream() { return stream; }

private:
    void SocketBindResult(ISocket* socket, const char* localAddr, u16 localPort) override;
    void SocketShutdown(ISocket* socket, shutdownReason reason) override;
    void SocketRecvFromResult(ISocket* socket, void* buf, size_t len, const byte* addr, u16 port) override;
    void SocketRecvCanceled(ISocket* socket, void* buf) override {}
    void TimerOnTimeout(ITimer* timer) override;

    u64 RtpNow() override;
    void RtpTimerStart(RtpTimer timer, unsigned ms) override;
    void RtpTimerStop(RtpTimer timer) override;
    bool RtpTransportUsable() override { return rtp && !closing; }
    void RtpTransmit(RtpComponent component, const byte* data, size_t len) override;
    void RtpDeliver(const byte* payload, int len, u32 timestamp, i16 difference, bool marker) override;
    void RtpFirstMedia(u32 ssrc, u8 payloadType) override {}
    void RtpDtmfStart(char digit) override {}
    void RtpDtmfEnd(char digit) override;
    void RtpEvent(unsigned type, void* data) override;

    void dtlsInitialized(unsigned id, const byte* fingerprint, size_t length) override {}
    void dtlsConnected(unsigned id) override;
    void dtlsTimerStart(unsigned id, unsigned ms) override;
    void dtlsTimerStop(unsigned id) override;
    void dtlsConnectionClosed(unsigned id, int error) override;
    void dtlsSend(unsigned id, const byte* data, size_t length) override;
    void DtlsRecvApplicationData(unsigned id, byte* buffer, size_t length) override;
    void dtlsSrtpKeys(unsigned id, const byte* keyingMaterial, const char* profile) override;

    void receiveRtp(byte* p, size_t len, const byte* addr, u16 port);
    void setRemote(const char* remoteAddr, u16 rtpPort, u16 rtcpPort, bool mux);
    bool fromRemote(const byte* addr, u16 port, u16 expected) const;

    IoMux* loop;
    URtpUdpChannel* user;
    char localAddr[64];
    RtpStream stream;
    ISocket* rtp = nullptr;
    ISocket* rtcp = nullptr;
    unsigned open = 0;
    bool closing = false;
    bool rtcpMux = false;
    byte remote[16] = {};
    u16 remoteRtpPort = 0;
    u16 remoteRtcpPort = 0;
    u16 rtpPortBound = 0;
    AddressLatch latch;
    ITimer* timers[4];
    IDtls* dtls = nullptr;
    ITimer* dtlsTimer;
    bool dtlsServer = false;
    u32 dtlsConnectedAt8 = 0;
    byte rtpBuf[8192];
    byte rtcpBuf[8192];
};

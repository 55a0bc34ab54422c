#include "media/session/media_channel.h"

#include <cstdlib>
#include <cstring>

#include "media/media_config.h"
#include "sdk/common/base/ms_clock.h"
#include "sdk/common/dns/dns.h"
#include "sdk/common/text/str_ip.h"

static byte* parsedAddress(const char* text, byte out[16])
{
    const char* end = nullptr;
    u16 prefix = 0;
    str::ip_addr a = str::text_to_ip(text ? text : "", &end, &prefix);
    memcpy(out, a.b, 16);
    return out;
}

MediaChannel::MediaChannel(const MediaChannelParams& p)
    : Ice(p.iomux, p.log, p.interfaceNumber, p.interfaceCount),
      SctpRtc(this, p.log, p.dropMediaTx, p.dropMediaRx),
      media(p.media),
      loop(p.iomux),
      logger(p.log),
      local(p.local),
      udp(p.udp),
      tcp(p.tcp),
      socketContext(p.socketContext),
      dns(IDns::Create(p.iomux)),
      state(mediaChannelStates, MediaChannelState::Idle, {"MediaChannel", this, p.log, MEDIA_CHANNEL_LOG_FLAG}),
      localAddrCopy(strdup(p.localAddr ? p.localAddr : "")),
      cursor(p.minPort),
      lastPort(p.maxPort),
      mediaType(p.mediaType),
      ipv6(p.ipv6),
      rtpOverTcp(p.rtpOverTcp),
      primary(p.primary),
      noReport(p.mediaType == 3 || p.rtpOverTcp),
      rtpBuffer(new byte[bufferSize]),
      turnRtp(new Turn(p.iomux, p.log, this, nullptr, 0)),
      turnRtcp(new Turn(p.iomux, p.log, this, nullptr, 1)),
      stunSlowFlag(p.stunSlow),
      turnOnlyFlag(p.turnOnly),
      payloadType(p.mediaType == 0 ? 8 : p.mediaType == 1 ? 102 : 5000),
      dropRx(p.dropMediaRx),
      stream(this, p.mediaType, p.mediaType == 3 || p.rtpOverTcp),
      recording(p.iomux, p.tcp, p.tlsProvider, parsedAddress(p.localAddr, localAddr), p.recordingUrl,
                p.recordingGuid, p.mediaType, p.log, p.recordOn, p.currentUserSip, p.recordingUsername,
                p.recordingPassword)
{
    for (ITimer*& t : timers) t = new ITimer(loop, this);
}

MediaChannel::~MediaChannel()
{
    iceAbortConnect(1);
    delete dtlsRtp;
    delete dtlsRtcp;
    delete endpoint;
    delete rtp;
    delete rtcp;
    delete mc;
    delete listener;
    delete connection;
    for (ITimer* t : timers) delete t;
    delete dns;
    delete turnRtp;
    delete turnRtcp;
    delete[] rtpBuffer;
    delete[] rtcpBuffer;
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

void MediaChannel::SwitchTurnServers() {}
void MediaChannel::Connect(MediaConfig*, u8, int) {}
void MediaChannel::disconnect(MediaConfig*, int) {}
void MediaChannel::AbortGathering() {}
void MediaChannel::CleanSrtpKeys() { stream.SetSrtp(nullptr, nullptr, nullptr, nullptr); }
void MediaChannel::RtpSend(const byte* data, int len, u32 timestamp, i16 gap, bool marker)
{
    stream.RtpSend(data, (size_t)len, timestamp, gap, marker);
}
void MediaChannel::RtcpSend(const byte* packet, int len) { stream.RtcpSend(packet, (size_t)len); }
void MediaChannel::SendFullIntraRequest(bool repeat) { stream.SendFullIntraRequest(repeat); }
void MediaChannel::RtpDtmf(char digit, u8 pt) { stream.RtpDtmf(digit, pt); }
void MediaChannel::AbandonChecks() { verdict = true; }

ISocket* MediaChannel::iceRtpSocket() { return rtpOverTcp ? listener : rtp; }
ISocket* MediaChannel::iceRtcpSocket() { return rtcp; }
ISocket* MediaChannel::iceTcpSocket() { return connection; }
ISocket* MediaChannel::iceMediaRtpSocket() { return iceRtpSocket(); }
ISocket* MediaChannel::iceMediaRtcpSocket() { return rtcp; }
ISocket* MediaChannel::iceMediaTcpSocket() { return connection; }
ISocket* MediaChannel::iceTurnRtpSocket() { return rtp; }
ISocket* MediaChannel::iceTurnRtcpSocket() { return rtcp; }
void MediaChannel::iceTimerStart(unsigned ms) { timers[TimerIce]->Start(ms); }
void MediaChannel::iceTimerStop() { timers[TimerIce]->Cancel(); }
void MediaChannel::iceInitialized(const IceCandidateRecord*) {}
bool MediaChannel::iceAddCandidate(int, const byte*, u16, u16, const byte*, u16, u16, u32, u32) { return false; }
void MediaChannel::IceConnected(const byte*, u16, u16, u16, const byte*, u16, bool, const byte*, int, bool) {}
void MediaChannel::iceSendto(ISocket*, const byte*, int, const byte*, u16, bool) {}
bool MediaChannel::iceClaimNomination() { return media->iceClaimNomination(); }

void MediaChannel::SocketConnectComplete(ISocket*) {}
void MediaChannel::SocketBindResult(ISocket*, const char*, u16) {}
void MediaChannel::SocketListenResult(ISocket*, const char*, u16) {}
void MediaChannel::SocketAcceptComplete(ISocket*) {}
void MediaChannel::SocketShutdown(ISocket*, shutdownReason) {}
void MediaChannel::SocketSendResult(ISocket*) {}
void MediaChannel::SocketRecvResult(ISocket*, void*, size_t) {}
void MediaChannel::SocketRecvFromResult(ISocket*, void*, size_t, const byte*, u16) {}

void MediaChannel::TurnSend(void*, const byte*, int) {}
void MediaChannel::TurnTimerStart(void*, unsigned) {}
void MediaChannel::TurnTimerStop(void*) {}
void MediaChannel::TurnAllocated(void*) {}
void MediaChannel::TurnReleased(void*) {}
void MediaChannel::turnFailed(void*, int, const char*) {}

void MediaChannel::TimerOnTimeout(ITimer*) {}

void MediaChannel::RtpRecv(const byte*, int, u32, i16, bool) {}
void MediaChannel::RtpSendResult(unsigned, unsigned, unsigned) {}
void MediaChannel::SctpRecv(const byte*, int) {}
void MediaChannel::SctpRecvAck(unsigned) {}
void MediaChannel::EndpointEvent(uintptr_t, uintptr_t, uintptr_t, uintptr_t) {}
void MediaChannel::SctpSend(const byte*, int, unsigned) {}
u16 MediaChannel::GetRtpSequence() { return stream.GetRtpSequence(); }
void MediaChannel::MediaEvent(unsigned, void*) {}

void MediaChannel::dtlsInitialized(unsigned, const byte*, size_t) {}
void MediaChannel::dtlsConnected(unsigned) {}
void MediaChannel::dtlsTimerStart(unsigned, unsigned) {}
void MediaChannel::dtlsTimerStop(unsigned) {}
void MediaChannel::dtlsConnectionClosed(unsigned, int) {}
void MediaChannel::dtlsSend(unsigned, const byte*, size_t) {}
void MediaChannel::DtlsRecvApplicationData(unsigned, byte* buffer, size_t) { free(buffer); }
void MediaChannel::dtlsSrtpKeys(unsigned, const byte*, const char*) {}

void MediaChannel::SctpFailed(int) {}
void MediaChannel::SctpTransmit(byte* packet, size_t) { free(packet); }
void MediaChannel::SctpDataReceived(const byte*, size_t) {}
void MediaChannel::SctpDataAcked(int) {}
void MediaChannel::DataTimerStart(unsigned) {}
void MediaChannel::DataTimerStop() {}
void MediaChannel::HandshakeTimerStart(unsigned) {}
void MediaChannel::HandshakeTimerStop() {}

u64 MediaChannel::RtpNow() { return MsClock(); }
void MediaChannel::RtpTimerStart(RtpTimer, unsigned) {}
void MediaChannel::RtpTimerStop(RtpTimer) {}
bool MediaChannel::RtpTransportUsable() { return false; }
void MediaChannel::RtpTransmit(RtpComponent, const byte*, size_t) {}
void MediaChannel::RtpDeliver(const byte*, int, u32, i16, bool) {}
void MediaChannel::RtpFirstMedia(u32, u8) {}
void MediaChannel::RtpDtmfStart(char) {}
void MediaChannel::RtpDtmfEnd(char) {}
void MediaChannel::RtpEvent(unsigned, void*) {}

void MediaChannel::RecordingStopped(const char*) {}
void MediaChannel::RecordingStarted() {}
void MediaChannel::RecordingCloseComplete() {}

void MediaChannel::IoExec(void*) {}

// The packets the association builds, each in a heap buffer handed to SctpTransmit.
#include <cstdlib>
#include <cstring>

#include "media/sctp/sctp_packet.h"
#include "media/sctp/sctp_rtc.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/crypto/random.h"

namespace {

constexpr u8 kSupportedExtensions[1] = {SCTP_CHUNK_FORWARD_TSN};

void WriteForwardTsnParameters(ByteWriter& w)
{
    w.Write16(SCTP_PARAM_FORWARD_TSN_SUPPORTED);
    w.Write16(4);
    w.Write16(SCTP_PARAM_SUPPORTED_EXTENSIONS);
    w.Write16(4 + sizeof(kSupportedExtensions));
    w.WriteBytes(kSupportedExtensions, sizeof(kSupportedExtensions));
    w.Align(4);
}

}  // namespace

byte* SctpRtc::NewPacket(size_t capacity)
{
    return (byte*)malloc(capacity);
}

void SctpRtc::Transmit(byte* packet, SctpPacketWriter& w)
{
    size_t n = w.Finish();
    if (n == 0) {
        free(packet);
        return;
    }
    SctpTransmit(packet, n);
}

void SctpRtc::GenerateInitMessage()
{
    handshakeSends++;
    HandshakeTimerStart(handshakeRepeat);
    Debug::Instance()->Printf("SCTP(%p)::GenerateInitMessage %d -> %d", this, localPort, remotePort);
    ownTag = nextTsn = __builtin_bswap32((u32)random_number()) ^ (u32)random_number();
    if (ownTag == 0) ownTag = nextTsn = 1;
    advertisedWindow = receiveWindow;
    outboundStreams = ownOutboundStreams;
    inboundStreams = ownInboundStreams;
    byte* p = NewPacket(52);
    if (!p) return;
    SctpPacketWriter pw(p, 52, localPort, remotePort, 0);
    ByteWriter& w = pw.Writer();
    size_t at = pw.BeginChunk(SCTP_CHUNK_INIT, 0);
    w.Write32(ownTag);
    w.Write32(advertisedWindow);
    w.Write16((u16)outboundStreams);
    w.Write16((u16)inboundStreams);
    w.Write32(nextTsn);
    WriteForwardTsnParameters(w);
    w.Write16(SCTP_PARAM_SUPPORTED_ADDRESS_TYPES);
    w.Write16(6);
    w.Write16(5);  // IPv4
    w.Align(4);
    pw.EndChunk(at);
    size_t n = pw.Finish();
    savedInit.assign(p, p + n);
    Debug::Instance()->Printf("SCTP(%p)::Send Init Message(%u,%d,%d,%d)", this, nextTsn, streamSequence, (int)n, 0);
    if (n) SctpTransmit(p, n);
    else free(p);
    peerAckedTsn = nextTsn - 1;
}

void SctpRtc::SendSavedInit()
{
    handshakeSends++;
    HandshakeTimerStart(handshakeRepeat);
    byte* p = NewPacket(savedInit.size());
    if (!p) return;
    memcpy(p, savedInit.data(), savedInit.size());
    SctpTransmit(p, savedInit.size());
}

void SctpRtc::GenerateInitAckMessage()
{
    if (ownCookie.size() != cookieSize) {
        ownCookie.resize(cookieSize);
        random_bytes(ownCookie.data(), cookieSize);
    }
    advertisedWindow = receiveWindow;
    outboundStreams = peerOutboundStreams < ownOutboundStreams ? peerOutboundStreams : ownOutboundStreams;
    inboundStreams = peerInboundStreams < ownInboundStreams ? peerInboundStreams : ownInboundStreams;
    size_t size = forwardTsnSupported ? 276 : 264;
    byte* p = NewPacket(size);
    if (!p) return;
    SctpPacketWriter pw(p, size, localPort, remotePort, peerTag);
    ByteWriter& w = pw.Writer();
    size_t at = pw.BeginChunk(SCTP_CHUNK_INIT_ACK, 0);
    w.Write32(ownTag);
    w.Write32(advertisedWindow);
    w.Write16((u16)outboundStreams);
    w.Write16((u16)inboundStreams);
    w.Write32(nextTsn);
    w.Write16(SCTP_PARAM_STATE_COOKIE);
    w.Write16((u16)(4 + cookieSize));
    w.WriteBytes(ownCookie.data(), cookieSize);
    if (forwardTsnSupported) WriteForwardTsnParameters(w);
    pw.EndChunk(at);
    Debug::Instance()->Printf("SCTP(%p)::GenerateInitAckMessage(%d) tsn %u fwd %d", this, (int)size, nextTsn,
                              forwardTsnSupported);
    Transmit(p, pw);
    initAckSent = true;
    peerAckedTsn = nextTsn - 1;
}

void SctpRtc::GenerateCookieEchoMessage()
{
    if (peerCookie.empty()) return;
    handshakeSends++;
    HandshakeTimerStart(handshakeRepeat);
    size_t size = SCTP_HEADER_SIZE + SCTP_CHUNK_HEADER_SIZE + peerCookie.size() + 3;
    byte* p = NewPacket(size);
    if (!p) return;
    SctpPacketWriter pw(p, size, localPort, remotePort, peerTag);
    size_t at = pw.BeginChunk(SCTP_CHUNK_COOKIE_ECHO, 0);
    pw.Writer().WriteBytes(peerCookie.data(), peerCookie.size());
    pw.EndChunk(at);
    Debug::Instance()->Printf("SCTP(%p)::GenerateCookieEchoMessage (%d,%d)", this, (int)pw.Writer().Offset(), 0);
    Transmit(p, pw);
}

void SctpRtc::GenerateCookieAckMessage()
{
    GenerateBareChunk(SCTP_CHUNK_COOKIE_ACK, "GenerateCookieAckMessage");
}

void SctpRtc::GenerateBareChunk(u8 type, const char* what)
{
    byte* p = NewPacket(16);
    if (!p) return;
    SctpPacketWriter pw(p, 16, localPort, remotePort, peerTag);
    pw.EndChunk(pw.BeginChunk(type, 0));
    Debug::Instance()->Printf("SCTP(%p)::%s(%d)", this, what, 16);
    Transmit(p, pw);
}

void SctpRtc::GenerateHeartbeatMessage()
{
    byte* p = NewPacket(80);
    if (!p) return;
    SctpPacketWriter pw(p, 80, localPort, remotePort, peerTag);
    ByteWriter& w = pw.Writer();
    size_t at = pw.BeginChunk(SCTP_CHUNK_HEARTBEAT, 0);
    // A proper Heartbeat Info parameter: some peers loop on a zero parameter length.
    w.Write16(SCTP_PARAM_HEARTBEAT_INFO);
    w.Write16(64);
    byte* info = nullptr;
    if (w.Reserve(60, &info)) random_bytes(info, 60);
    pw.EndChunk(at);
    Debug::Instance()->Printf("SCTP(%p)::GenerateHeartbeatMessage(%d)", this, 80);
    Transmit(p, pw);
}

void SctpRtc::GenerateHeartbeatAckMessage(const SctpChunk& c)
{
    size_t size = SCTP_HEADER_SIZE + SCTP_CHUNK_HEADER_SIZE + c.value.Size() + 3;
    byte* p = NewPacket(size);
    if (!p) return;
    SctpPacketWriter pw(p, size, localPort, remotePort, peerTag);
    size_t at = pw.BeginChunk(SCTP_CHUNK_HEARTBEAT_ACK, 0);
    pw.Writer().WriteBytes(c.value.Begin(), c.value.Size());
    pw.EndChunk(at);
    Debug::Instance()->Printf("SCTP(%p)::GenerateHeartbeatAckMessage(%d)", this, (int)pw.Writer().Offset());
    Transmit(p, pw);
}

void SctpRtc::SendDataPacket(u32 tsn, u8 flags, u16 sequence, u32 ppid, const byte* data, size_t length, bool track)
{
    size_t size = SCTP_HEADER_SIZE + 16 + length + 3;
    byte* p = NewPacket(size);
    if (!p) return;
    SctpPacketWriter pw(p, size, localPort, remotePort, peerTag);
    ByteWriter& w = pw.Writer();
    size_t at = pw.BeginChunk(SCTP_CHUNK_DATA, flags);
    w.Write32(tsn);
    w.Write16(streamId);
    w.Write16(sequence);
    w.Write32(ppid);
    w.WriteBytes(data, length);
    pw.EndChunk(at);
    size_t n = pw.Finish();
    if (n == 0) {
        free(p);
        return;
    }
    if (track) {
        sentPackets.push_back(SctpMsg{tsn, std::vector<byte>(p, p + n)});
        if (sendDrop.Drop()) {
            free(p);
            return;
        }
    }
    SctpTransmit(p, n);
}

// INIT, INIT-ACK, COOKIE-ECHO and COOKIE-ACK, the handshake timer, and the clearing of the
// association on a new INIT.
#include <cstring>

#include "media/sctp/sctp_packet.h"
#include "media/sctp/sctp_rtc.h"
#include "sdk/common/log/debug.h"

namespace {

// Chunks shorter than their fixed fields (the common header, the chunk header and 16 bytes of
// INIT fields: 32 bytes of packet) are refused.
constexpr size_t kInitChunkMin = SCTP_CHUNK_HEADER_SIZE + 16;

const char* ExtensionName(u8 type)
{
    switch (type) {
    case 15: return "Authentication Chunk (AUTH)";
    case 128: return "Address Configuration Acknowledgment (ASCONF-ACK)";
    case 130: return "Re-configuration Chunk (RE-CONFIG)";
    case 192: return "Forward TSN";
    case 193: return "Address Configuration Change Chunk (ASCONF)";
    default: return "Supported Extensions Parameter";
    }
}

const char* InitParameterName(u16 type)
{
    switch (type) {
    case 0: return "Padding";
    case 5: return "Sending endpoint Address";
    case 6: return "IPv6 addresses";
    case 9: return "life-span";
    case 11: return "hostname";
    case 12: return "Supported Address Type";
    case 0x8000: return "ECN parameter";
    case 0x8002: return "Random Parameter";
    case 0x8003: return "Chunk List Parameter";
    case 0x8004: return "Requested HMAC Algorithm Parameter";
    case 0x8005: return "Padding Parameter";
    case 0x8008: return "Supported Extensions Parameter";
    case 0xC000: return "Forward TSN supported";
    default: return "Unknown parameter type";
    }
}

}  // namespace

bool SctpRtc::ProcessInit(const SctpChunk& c)
{
    if (c.length < kInitChunkMin) {
        Debug::Instance()->Printf("SCTP(%p)::SctpRecv init message too small %d", this,
                                  (int)(c.offset + c.length));
        return false;
    }
    ByteReader v = c.value;
    SctpInitFields f;
    SctpReadInit(&v, &f);
    if (f.initiateTag == 0) return false;  // RFC 4960 3.3.2: a zero tag is a protocol violation
    clearSctpData();
    Debug::Instance()->Printf("SCTP(%p)::ProcessInit (%d) %x %d %d %d %u %u q=%d", this, (int)v.Remaining(),
                              f.initiateTag, f.aRwnd, f.outboundStreams, f.inboundStreams, f.initialTsn,
                              cumulativeTsn, sentPackets.empty());
    TakePeerFields(f);
    ReadInitParameters(v, false);
    GenerateInitAckMessage();
    DataTimerStart(firstDataTick);
    return true;
}

void SctpRtc::TakePeerFields(const SctpInitFields& f)
{
    peerTag = f.initiateTag;
    peerWindow = f.aRwnd;
    peerOutboundStreams = f.outboundStreams;
    peerInboundStreams = f.inboundStreams;
    cumulativeTsn = deliveredTsn = f.initialTsn - 1;
    lastForwardTsn = cumulativeTsn;
}

void SctpRtc::ReadInitParameters(ByteReader params, bool initAck)
{
    const char* where = initAck ? "ProcessInitAck -" : "ProcessInit";
    SctpParameter p;
    while (SctpNextParameter(&params, &p)) {
        int pad = (4 - p.length % 4) % 4;
        if (!(initAck && p.type == SCTP_PARAM_STATE_COOKIE))
            Debug::Instance()->Printf("SCTP(%p)::%s %s %d len=%d rem=%d pad=%d", this, where,
                                      InitParameterName(p.type), p.type, p.length, (int)params.Remaining(), pad);
        if (p.type == SCTP_PARAM_STATE_COOKIE && initAck) {
            Debug::Instance()->Printf("SCTP(%p)::ProcessInitAck - State Cookie %d", this, (int)p.value.Size());
            peerCookie.assign(p.value.Begin(), p.value.Begin() + p.value.Size());
        }
        else if (p.type == 0x8003) {
            ByteReader list = p.value;
            u8 t;
            while (list.Read8(&t))
                Debug::Instance()->Printf("SCTP(%p)::%s Chunk type required to be authenticated %d", this, where, t);
        }
        else if (p.type == SCTP_PARAM_SUPPORTED_EXTENSIONS) {
            ByteReader list = p.value;
            u8 t;
            while (list.Read8(&t)) {
                Debug::Instance()->Printf("SCTP(%p)::%s - %s %d", this, where, ExtensionName(t), t);
                if (t == SCTP_CHUNK_FORWARD_TSN) forwardTsnSupported = true;
            }
        }
    }
}

void SctpRtc::ProcessInitAck(const SctpChunk& c)
{
    // RFC 4960 5.2.3: an INIT-ACK outside COOKIE-WAIT is discarded.
    if (state.Is(SctpState::Established) || savedInit.empty()) return;
    ByteReader v = c.value;
    SctpInitFields f;
    if (!SctpReadInit(&v, &f) || f.initiateTag == 0) return;
    initAckReceived = true;
    HandshakeTimerStop();
    handshakeSends = 0;
    // In a simultaneous open this end has already taken the peer's INIT, which carries the same
    // tag and TSN (RFC 4960 5.2.1); both ends then echo each other's cookie.
    if (!initAckSent || f.initiateTag != peerTag) TakePeerFields(f);
    peerCookie.clear();
    ReadInitParameters(v, true);
    cookieEchoReceived = false;
    GenerateCookieEchoMessage();
    DataTimerStart(firstDataTick);
}

void SctpRtc::ProcessCookieEcho(const SctpChunk& c)
{
    cookieEchoReceived = true;
    HandshakeTimerStop();
    handshakeSends = 0;
    size_t n = c.value.Size();
    if (ownCookie.empty())
        Debug::Instance()->Printf("SCTP(%p)::ProcessCookieEcho Error, cookie not set!", this);
    else if (n == ownCookie.size()) {
        if (memcmp(c.value.Begin(), ownCookie.data(), n) != 0)
            Debug::Instance()->Printf("SCTP(%p)::ProcessCookieEcho Error, cookie does not match!", this);
        else {
            GenerateCookieAckMessage();
            state.Move(SctpState::Established);
            OpenOrAwaitChannel();
        }
    }
    Debug::Instance()->Printf("SCTP(%p)::SctpRecv COOKIE-ECHO Received (%d,%d,%d)", this, (int)n,
                              (int)ownCookie.size(), Established());
}

void SctpRtc::ProcessCookieAck()
{
    Debug::Instance()->Printf("SCTP(%p)::SctpRecv COOKIE-ACK Received", this);
    state.Move(SctpState::Established);
    HandshakeTimerStop();
    OpenOrAwaitChannel();
}

void SctpRtc::HandshakeTimeout()
{
    if (state.Is(SctpState::Established)) {
        // The wait for the peer's channel ended without one.
        if (channel.Is(SctpChannelState::Closed)) GenerateWebrtcDcepMessage();
        return;
    }
    if (state.Is(SctpState::WaitingForInit)) {
        // The responder waited for the peer's INIT in vain: it starts the handshake itself, and
        // gives up like an initiator after as many tries.
        Debug::Instance()->Printf("SctpRtc(%p)::TimerOnTimeout peer did not generate Init Message", this);
        state.Move(SctpState::Handshaking);
        initAckSent = false;
        handshakeSends = 0;
        GenerateInitMessage();
        return;
    }
    if (!initAckReceived && !initAckSent && handshakeSends < handshakeSendLimit) {
        if (savedInit.empty()) GenerateInitMessage();
        else SendSavedInit();
        return;
    }
    if (!cookieEchoReceived && handshakeSends < handshakeSendLimit && !peerCookie.empty()) {
        GenerateCookieEchoMessage();
        return;
    }
    Debug::Instance()->Printf("SCTP(%p)::SctpTimeout Remote peer not responding to INIT/Cookie Messages", this);
    user->SctpFailed(1);
}

void SctpRtc::clearSctpData()
{
    if (state.Is(SctpState::Established)) ownCookie.clear();
    // A responder that still waits keeps waiting: its own INIT follows if the handshake stalls.
    if (!state.Is(SctpState::WaitingForInit)) state.Move(SctpState::Handshaking);
    alive = false;
    initAckSent = false;
    initAckReceived = false;
    channel.Move(SctpChannelState::Closed);
    Debug::Instance()->Printf("SCTP(%p)::clearSctpData q=%d q_t=%x tsn=%u,%u data_to_acked=%d", this,
                              (int)receiveQueue.size(), receiveQueue.empty() ? 0u : receiveQueue.front().tsn,
                              cumulativeTsn, deliveredTsn, (int)messages.size());
    GenerateSackMessageWithGaps();
    receiveQueue.clear();
    pendingBytes = 0;
    streamId = 0;
    streamSequence = 0;
    forwardTsnSupported = false;
}

#include "media/sctp/sctp_rtc.h"

#include <string>

#include "media/sctp/sctp_packet.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/crypto/random.h"

namespace {

u32 RandomTag()
{
    u32 tag = 0;
    while (tag == 0) tag = __builtin_bswap32((u32)random_number()) ^ (u32)random_number();
    return tag;
}

std::string CauseText(ByteReader v)
{
    std::string text;
    while (!v.AtEnd()) {
        u8 b = 0;
        v.Read8(&b);
        text += b >= 0x20 && b < 0x7F ? (char)b : '.';
    }
    return text;
}

}  // namespace

bool SctpTestDrop::Drop()
{
    if (percent == 0) return false;
    if (burst > 0) {
        burst--;
        return true;
    }
    if (countdown-- >= 2) return false;
    burst = 1 + random_number() % 4;
    countdown = burst * 100 / percent;
    return true;
}

SctpRtc::SctpRtc(USctpRtc* user, IInstanceLog* log, int sendDropPercent, int receiveDropPercent)
    : log(log), user(user), ownTag(RandomTag()), nextTsn(ownTag), peerAckedTsn(ownTag - 1),
      state(sctpStates, SctpState::Closed, {"SCTP", this, log, SCTP_LOG_FLAG}),
      channel(sctpChannelStates, SctpChannelState::Closed, {"SCTP", this, log, SCTP_LOG_FLAG})
{
    sendDrop.percent = sendDropPercent;
    sendDrop.countdown = sendDropPercent ? 30 : 0;
    receiveDrop.percent = receiveDropPercent;
    receiveDrop.countdown = receiveDropPercent ? 30 : 0;
}

SctpRtc::~SctpRtc() {}

void SctpRtc::DoSctpHandshake(bool server, u16 remote, u16 local)
{
    Debug::Instance()->Printf("SCTP(%p)::DoSctpHandshake server=%d sctpNumber=%d/%d", this, server, remote, local);
    dtlsServer = server;
    remotePort = remote;
    localPort = local;
    // The peer's INIT (and its COOKIE-ECHO) can come before the owner learns that DTLS is up:
    // the handshake the peer started stands, with this end as responder. Starting again would
    // drop the peer's DATA (its DATA_CHANNEL_OPEN among them) while waiting, or send an INIT
    // under a new tag that refuses the COOKIE-ECHO answering our INIT-ACK.
    if (state.Is(SctpState::Established) || (state.Is(SctpState::Handshaking) && initAckSent)) {
        Debug::Instance()->Printf("SCTP(%p)::DoSctpHandshake started by the peer already", this);
        return;
    }
    state.Move(server ? SctpState::WaitingForInit : SctpState::Handshaking);
    handshakeSends = 0;
    if (server) {
        HandshakeTimerStart(responderWait);
        return;
    }
    initAckSent = false;
    GenerateInitMessage();
}

void SctpRtc::SctpRecv(const byte* packet, size_t length)
{
    if (!SctpChecksumValid(packet, length)) {
        if (length >= 24)
            Debug::Instance()->Printf("SCTP(%p)::SctpRecv Failed to validate Checksum! %u %u (%d)%x", this,
                                      GetBe32(packet + 16), GetBe16(packet + 22), (int)length,
                                      GetBe32(packet + length - 4));
        else
            Debug::Instance()->Printf("SCTP(%p)::SctpRecvFailed to validate Checksum! %d", this, (int)length);
        return;
    }
    if (length <= 15) {
        Debug::Instance()->Printf("SCTP(%p)::SctpRecv packet too small %d", this, (int)length);
        return;
    }
    ByteReader r(packet, length);
    SctpHeader h;
    SctpReadHeader(&r, &h);
    u8 firstType = packet[SCTP_HEADER_SIZE];
    if (h.verificationTag != ownTag) {
        if (h.verificationTag != 0 || firstType != SCTP_CHUNK_INIT) {
            Debug::Instance()->Printf("SCTP(%p)::SctpRecv Verification Tag is wrong %x != %x Message=%d", this,
                                      h.verificationTag, ownTag, firstType);
            return;
        }
        Debug::Instance()->Printf("SCTP(%p)::SctpRecv Init Message duplicate", this);
    }
    if (h.destinationPort != localPort || h.sourcePort != remotePort) {
        Debug::Instance()->Printf("SCTP(%p)::SctpRecv SCTP ports do not match %d!=%d %d!=%d", this, h.destinationPort,
                                  localPort, h.sourcePort, remotePort);
        return;
    }
    idleTicks = 0;
    unansweredHeartbeats = 0;
    alive = true;

    SctpChunk c;
    while (SctpNextChunk(&r, &c)) {
        switch (c.type) {
        case SCTP_CHUNK_DATA:
            if (!state.Is(SctpState::Established)) {
                Debug::Instance()->Printf("SCTP(%p)::SctpRecv handshake not completed yet!", this);
                return;
            }
            if (!ProcessData(c)) return;
            break;
        case SCTP_CHUNK_INIT:
            ProcessInit(c);
            return;
        case SCTP_CHUNK_INIT_ACK:
            ProcessInitAck(c);
            return;
        case SCTP_CHUNK_SACK:
            ProcessSack(c);
            break;
        case SCTP_CHUNK_HEARTBEAT:
            Debug::Instance()->Printf("SCTP(%p)::SctpRecv HEARTBEAT Received", this);
            if (c.length > SCTP_CHUNK_HEADER_SIZE) GenerateHeartbeatAckMessage(c);
            break;
        case SCTP_CHUNK_HEARTBEAT_ACK:
            Debug::Instance()->Printf("SCTP(%p)::SctpRecv HEARTBEAT ACK Received", this);
            break;
        case SCTP_CHUNK_ABORT:
            ProcessAbort(c);
            return;
        case SCTP_CHUNK_SHUTDOWN: {
            Debug::Instance()->Printf("SCTP(%p)::SctpRecv SHUTDOWN Received", this);
            // The field acknowledges our TSNs, as a SACK's cumulative ack does.
            ByteReader v = c.value;
            u32 ack = 0;
            if (v.Read32(&ack)) PeerAckedUpTo(ack);
            GenerateBareChunk(SCTP_CHUNK_SHUTDOWN_ACK, "GenerateShutdownAckMessage");
            state.Move(SctpState::Closed);
            DataTimerStop();
            break;
        }
        case SCTP_CHUNK_SHUTDOWN_ACK:
            Debug::Instance()->Printf("SCTP(%p)::SctpRecv SHUTDOWN-ACK Received", this);
            GenerateBareChunk(SCTP_CHUNK_SHUTDOWN_COMPLETE, "GenerateShutdownCompleteMessage");
            state.Move(SctpState::Closed);
            DataTimerStop();
            break;
        case SCTP_CHUNK_ERROR:
            ProcessError(c);
            break;
        case SCTP_CHUNK_COOKIE_ECHO:
            ProcessCookieEcho(c);
            break;
        case SCTP_CHUNK_COOKIE_ACK:
            ProcessCookieAck();
            break;
        case SCTP_CHUNK_SHUTDOWN_COMPLETE:
            Debug::Instance()->Printf("SCTP(%p)::SctpRecv SHUTDOWN Complete Received", this);
            state.Move(SctpState::Closed);
            alive = false;
            return;
        case SCTP_CHUNK_FORWARD_TSN:
            ProcessForwardTsn(c);
            return;
        default:
            Debug::Instance()->Printf("SCTP(%p)::SctpRecv Unknown SCTP message %x %x %x", this, packet[0], packet[1],
                                      firstType);
            return;
        }
    }
}

void SctpRtc::ProcessAbort(const SctpChunk& c)
{
    Debug::Instance()->Printf("SCTP(%p)::SctpRecv ABORT Received", this);
    ByteReader v = c.value;
    SctpParameter cause;
    if (SctpNextParameter(&v, &cause))
        Debug::Instance()->Printf("SCTP(%p)::ProcessAbort(%d): (%d) %s", this, cause.type, (int)cause.value.Size(),
                                  CauseText(cause.value).c_str());
    state.Move(SctpState::Closed);
    alive = false;
}

void SctpRtc::ProcessError(const SctpChunk& c)
{
    Debug::Instance()->Printf("SCTP(%p)::SctpRecv Error Received", this);
    ByteReader v = c.value;
    SctpParameter cause;
    while (SctpNextParameter(&v, &cause))
        Debug::Instance()->Printf("SCTP(%p)::Process Error(%d): %s", this, cause.type, CauseText(cause.value).c_str());
}

void SctpRtc::TimerOnTimeout(int which)
{
    if (!receiveQueue.empty())
        InstanceLogPrintf(log, SCTP_LOG_FLAG, "SctpRtc(%p)::TimerOnTimeout %d (%d,%d,%d) num=%d", this, which,
                          initAckReceived, cookieEchoReceived, Established(), handshakeSends);
    if (which == dataTimer) DataTick();
    else HandshakeTimeout();
}

void SctpRtc::DataTick()
{
    ticks++;
    if (!receiveQueue.empty())
        InstanceLogPrintf(log, SCTP_LOG_FLAG, "SctpRtc(%p)::TimerOnTimeout t=%d heartbeatCnt=%d pDataQueue=%p", this,
                          ticks, idleTicks, (void*)&receiveQueue.front());
    int before = idleTicks++;
    if (alive && before >= heartbeatTicks) {
        GenerateHeartbeatMessage();
        idleTicks = 0;
        if (++unansweredHeartbeats > heartbeatLimit) {
            Debug::Instance()->Printf("SCTP(%p)::SctpTimeout Receiver not responding", this);
            alive = false;
        }
    }
    DataTimerStart(dataTick);
}

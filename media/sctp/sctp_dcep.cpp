// The data channel of the association: DATA_CHANNEL_OPEN from the end that started the
// association alone, or from either end once it waited for the other's in vain;
// DATA_CHANNEL_ACK from the other.
#include <string>

#include "media/sctp/dcep.h"
#include "media/sctp/sctp_packet.h"
#include "media/sctp/sctp_rtc.h"
#include "sdk/common/log/debug.h"

void SctpRtc::GenerateWebrtcDcepMessage()
{
    byte open[DCEP_OPEN_HEADER_SIZE];
    ByteWriter w(open, sizeof(open));
    DcepOpen o;
    o.channelType = DCEP_CHANNEL_PARTIAL_RELIABLE_REXMIT_UNORDERED;
    DcepWriteOpen(&w, o);
    u16 own = dtlsServer ? 1 : 0;
    if (streamId != own) {
        streamId = own;
        streamSequence = 0;
    }
    channel.Move(SctpChannelState::OpenSent);
    Debug::Instance()->Printf("SCTP(%p)::GenerateWebrtcDcepMessage(%d) initTsnSrc=%u", this, 40, nextTsn);
    SendDataPacket(nextTsn++, SCTP_DATA_BEGINNING | SCTP_DATA_ENDING, streamSequence++, SCTP_PPID_DCEP, open,
                   sizeof(open), false);
}

void SctpRtc::GenerateWebrtcDcepOkMessage()
{
    const byte ack[1] = {DCEP_ACK};
    Debug::Instance()->Printf("SCTP(%p)::GenerateWebrtcDcepOkMessage(%d) initTsnSrc=%d SeqNumber=%d", this, 32,
                              (int)nextTsn, streamSequence);
    SendDataPacket(nextTsn++, SCTP_DATA_BEGINNING | SCTP_DATA_ENDING, streamSequence++, SCTP_PPID_DCEP, ack,
                   sizeof(ack), false);
}

void SctpRtc::ProcessWebrtcDcep(const byte* data, size_t length, u16 stream)
{
    if (length == 0) return;
    if (data[0] != DCEP_OPEN) {
        Debug::Instance()->Printf("SCTP(%p)::ProcessWebrtcDcepOkMsg DCEP Ok len=%d msg=%d fwd=%d", this, (int)length,
                                  data[0], forwardTsnSupported);
        ReportOpen();
        return;
    }
    Debug::Instance()->HexDump(data, length);
    DcepOpen o;
    if (DcepReadOpen(ByteReader(data, length), &o)) {
        Debug::Instance()->Printf("SCTP(%p)::ProcessWebrtcDcepMsg msg=%d ch=%d prio=%d reab=%d lb=%d prot=%d stream=%d",
                                  this, data[0], o.channelType, o.priority, (int)o.reliability, o.labelLength,
                                  o.protocolLength, stream);
        if (o.label)
            Debug::Instance()->Printf("SCTP(%p)::ProcessWebrtcDcepMsg Label: %s", this,
                                      std::string((const char*)o.label, o.labelLength).c_str());
        if (o.protocol)
            Debug::Instance()->Printf("SCTP(%p)::ProcessWebrtcDcepMsg Protocol: %s", this,
                                      std::string((const char*)o.protocol, o.protocolLength).c_str());
    }
    // Stream sequence numbers count per stream (RFC 4960 6.5): after our own DATA_CHANNEL_OPEN
    // on another stream, the peer's stream starts at 0, or the peer would hold everything
    // after the gap it sees there.
    if (stream != streamId) {
        streamId = stream;
        streamSequence = 0;
    }
    GenerateWebrtcDcepOkMessage();
    ReportOpen();
}

// Once per association, where the ends may both have opened a channel after waiting.
void SctpRtc::ReportOpen()
{
    if (channel.Is(SctpChannelState::Open)) return;
    HandshakeTimerStop();
    channel.Move(SctpChannelState::Open);
    user->SctpFailed(0);
}

// Once established. The end that started the association alone opens the channel at once. A
// browser opens the channels its page made as soon as the association is up, whoever started
// it, so after a simultaneous open (crossed INITs) or as responder this end waits for the
// peer's and opens its own only when none comes; of two such ends the higher tag opens first.
void SctpRtc::OpenOrAwaitChannel()
{
    if (!channel.Is(SctpChannelState::Closed)) return;
    if (!initAckSent) {
        GenerateWebrtcDcepMessage();
        return;
    }
    bool simultaneous = initAckReceived;
    HandshakeTimerStart(simultaneous && ownTag < peerTag ? 2 * channelOpenWait : channelOpenWait);
}

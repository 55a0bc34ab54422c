#pragma once
// The SCTP association of a media channel that carries data channels: a compact SCTP whose
// packets travel as DTLS application data, with one data channel opened by the data-channel
// establishment protocol and partial reliability through FORWARD-TSN. DATA is never
// retransmitted: what the peer reports missing is abandoned and skipped with FORWARD-TSN.
//
// Handshake (either end may start it; an INIT received at any time is answered as responder):
//
//   initiator                         responder
//   INIT (tag 0)         ------->     (clears the association)
//                        <-------     INIT-ACK (state cookie)
//   COOKIE-ECHO          ------->     cookie compared
//                        <-------     COOKIE-ACK          -> established
//   established, DATA_CHANNEL_OPEN -> DATA_CHANNEL_ACK    -> the channel is open on both ends
//
// The owner (the media channel) derives from this class and supplies the seven virtual
// operations: the transport below (DTLS) and the two timers. Everything runs on the owner's
// thread; the owner must not destroy the association from inside one of its callbacks.
#include <cstddef>
#include <list>
#include <vector>

#include "sdk/common/base/types.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"
#include "sdk/common/state/state_machine.h"

struct SctpChunk;
struct SctpInitFields;
class ByteReader;
class SctpPacketWriter;

// Instance-log flag of the association's data-path lines.
constexpr u64 SCTP_LOG_FLAG = LOG_FLAG_SCTP;

// The association. Any chunk may come at any time (a new INIT restarts it, a stale COOKIE-ECHO or
// COOKIE-ACK completes it), so most moves are open to input; the states name where it stands.
enum class SctpState {
    Closed,          // not started, or ended by ABORT or SHUTDOWN
    WaitingForInit,  // a responder waits for the peer's INIT before it sends its own
    Handshaking,     // INIT sent or answered
    Established,
    Count,
};

constexpr StateTable<SctpState> sctpStates = {
    {SctpState::Closed, "Closed", {SctpState::WaitingForInit, SctpState::Handshaking, SctpState::Established}},
    {SctpState::WaitingForInit, "WaitingForInit", {SctpState::Handshaking, SctpState::Established, SctpState::Closed}},
    {SctpState::Handshaking, "Handshaking", {SctpState::WaitingForInit, SctpState::Established, SctpState::Closed}},
    {SctpState::Established, "Established", {SctpState::WaitingForInit, SctpState::Handshaking, SctpState::Closed}},
};

// The one data channel: opened by DATA_CHANNEL_OPEN from one end, acknowledged by the other.
enum class SctpChannelState { Closed, OpenSent, Open, Count };

constexpr StateTable<SctpChannelState> sctpChannelStates = {
    {SctpChannelState::Closed, "Closed", {SctpChannelState::OpenSent, SctpChannelState::Open}},
    {SctpChannelState::OpenSent, "OpenSent", {SctpChannelState::Open, SctpChannelState::Closed}},
    {SctpChannelState::Open, "Open", {SctpChannelState::Closed}},
};

class USctpRtc {
public:
    // 0: the data channel is open; 1: the association could not be brought up.
    virtual void SctpFailed(int result) = 0;

protected:
    ~USctpRtc() = default;
};

// One received DATA chunk in the receive queue, ordered by TSN.
struct SctpRxChunk {
    std::vector<byte> data;
    u32 tsn = 0;
    bool inOrder = false;  // covered by cumulativeTsn
    int duplicates = 0;
    bool beginning = false;
    bool ending = false;
    u32 ppid = 0;
    u16 stream = 0;
};

// A copy of a DATA packet as sent, kept until the peer acknowledges its TSN cumulatively.
struct SctpMsg {
    u32 tsn = 0;
    std::vector<byte> packet;
};

// One user message sent, kept until it is acknowledged (reported) or abandoned (not reported).
struct SctpNumSeqTsn {
    int number = 0;
    u16 sequence = 0;
    u32 firstTsn = 0;
    u32 lastTsn = 0;
    int fragments = 0;
    int bytes = 0;
    std::vector<u32> acked;  // TSNs of the message the peer reported in gap blocks
};

// The test facility that drops chunks in bursts (percent 0: off).
struct SctpTestDrop {
    int percent = 0;
    int countdown = 0;
    int burst = 0;
    // Counts one chunk; true when it is to be dropped.
    bool Drop();
};

class SctpRtc {
public:
    static constexpr u16 defaultPort = 5000;
    static constexpr u32 receiveWindow = 81920;
    static constexpr u16 ownOutboundStreams = 10;
    static constexpr u16 ownInboundStreams = 65535;
    static constexpr size_t maxChunkData = 1200;
    static constexpr size_t cookieSize = 228;
    static constexpr unsigned dataTick = 50;
    static constexpr unsigned firstDataTick = 40;
    static constexpr int heartbeatTicks = 125;
    static constexpr int heartbeatLimit = 20;
    static constexpr unsigned handshakeRepeat = 250;
    static constexpr int handshakeSendLimit = 9;
    static constexpr unsigned responderWait = 1000;
    // How long an end that did not start the association alone waits for the peer's channel
    // before it opens its own.
    static constexpr unsigned channelOpenWait = 1000;
    enum Timer { handshakeTimer = 0, dataTimer = 1 };

    SctpRtc(USctpRtc* user, IInstanceLog* log, int sendDropPercent, int receiveDropPercent);
    SctpRtc(const SctpRtc&) = delete;
    SctpRtc& operator=(const SctpRtc&) = delete;
    virtual ~SctpRtc();

    // Starts the handshake as initiator (client) or responder (server, which waits 1000 ms for
    // the peer's INIT before it sends one itself). server is this end's DTLS role, which also
    // picks the stream of a channel this end opens (RFC 8832 6: the client's even, the server's
    // odd).
    void DoSctpHandshake(bool server, u16 remotePort, u16 localPort);
    // A user message; number comes back in SctpDataAcked. Dropped without a report while the
    // association is not established and alive.
    void SctpSend(const byte* data, size_t length, int number);
    // One SCTP packet received as DTLS application data.
    void SctpRecv(const byte* packet, size_t length);
    // Expiry of one of the owner's two timers (Timer).
    void TimerOnTimeout(int which);

    bool Established() const { return state.Is(SctpState::Established); }
    SctpState State() const { return state.Get(); }
    SctpChannelState ChannelState() const { return channel.Get(); }
    bool Alive() const { return alive; }

protected:
    // Sends the packet (malloc'ed, handed over: the owner frees it).
    virtual void SctpTransmit(byte* packet, size_t length) = 0;
    // A complete user message; the data stays owned by the association.
    virtual void SctpDataReceived(const byte* data, size_t length) = 0;
    // Every DATA chunk of the message with this number has been acknowledged.
    virtual void SctpDataAcked(int number) = 0;
    virtual void DataTimerStart(unsigned ms) = 0;
    virtual void DataTimerStop() = 0;
    virtual void HandshakeTimerStart(unsigned ms) = 0;
    virtual void HandshakeTimerStop() = 0;

private:
    // Packets (sctp_send.cpp).
    byte* NewPacket(size_t capacity);
    void Transmit(byte* packet, SctpPacketWriter& w);
    void GenerateInitMessage();
    void SendSavedInit();
    void GenerateInitAckMessage();
    void GenerateCookieEchoMessage();
    void GenerateCookieAckMessage();
    void GenerateHeartbeatMessage();
    void GenerateHeartbeatAckMessage(const SctpChunk& c);
    void GenerateBareChunk(u8 type, const char* what);
    void SendDataPacket(u32 tsn, u8 flags, u16 sequence, u32 ppid, const byte* data, size_t length, bool track);

    // Handshake (sctp_handshake.cpp).
    bool ProcessInit(const SctpChunk& c);
    void ProcessInitAck(const SctpChunk& c);
    void ProcessCookieEcho(const SctpChunk& c);
    void ProcessCookieAck();
    void TakePeerFields(const SctpInitFields& f);
    void ReadInitParameters(ByteReader params, bool initAck);
    void clearSctpData();
    void HandshakeTimeout();

    // Data transfer (sctp_data.cpp).
    bool ProcessData(const SctpChunk& c);
    void SendAck();
    void GenerateSackMessageWithGaps();
    void Deliver(std::list<SctpRxChunk>::iterator first, std::list<SctpRxChunk>::iterator last);
    void ProcessSack(const SctpChunk& c);
    void ProcessForwardTsn(const SctpChunk& c);
    void SendForwardTsn(u32 newTsn, u16 sequence);
    void MarkAcked(u32 tsn);
    void Abandon(u32 tsn);
    void PeerAckedUpTo(u32 tsn);
    std::list<SctpNumSeqTsn>::iterator MessageOf(u32 tsn);

    // Data channel (sctp_dcep.cpp).
    void GenerateWebrtcDcepMessage();
    void GenerateWebrtcDcepOkMessage();
    void ProcessWebrtcDcep(const byte* data, size_t length, u16 stream);
    void OpenOrAwaitChannel();
    void ReportOpen();

    // Other chunks (sctp_rtc.cpp).
    void ProcessAbort(const SctpChunk& c);
    void ProcessError(const SctpChunk& c);
    void DataTick();

    IInstanceLog* log;
    USctpRtc* user;
    u16 localPort = defaultPort;
    u16 remotePort = defaultPort;
    u32 peerTag = 0;
    bool forwardTsnSupported = false;
    u32 ownTag;
    u32 advertisedWindow = 0;
    u32 outboundStreams = 0;
    u32 inboundStreams = 0;
    u32 peerOutboundStreams = 0;
    u32 peerInboundStreams = 0;
    u32 nextTsn;
    u16 streamId = 0;
    bool dtlsServer = false;
    u16 streamSequence = 0;
    size_t pendingBytes = 0;
    u32 cumulativeTsn = 0;
    u32 peerWindow = 0;
    u32 deliveredTsn = 0;
    u32 peerAckedTsn;
    int idleTicks = 0;
    int unansweredHeartbeats = 0;
    bool alive = false;
    bool initAckReceived = false;
    bool cookieEchoReceived = false;
    int handshakeSends = 0;
    bool initAckSent = false;
    StateMachine<SctpState> state;
    StateMachine<SctpChannelState> channel;
    u32 lastForwardTsn = 0;
    unsigned ticks = 0;
    SctpTestDrop sendDrop;
    SctpTestDrop receiveDrop;
    std::list<SctpRxChunk> receiveQueue;
    std::list<SctpMsg> sentPackets;
    std::list<SctpNumSeqTsn> messages;
    // The cookie this end made for its INIT-ACK, and the one the peer's INIT-ACK carried: kept
    // apart, so that in a simultaneous open the peer's cookie does not replace ours.
    std::vector<byte> ownCookie;
    std::vector<byte> peerCookie;
    std::vector<byte> savedInit;
    u16 sequenceByTsn[4096] = {};
};

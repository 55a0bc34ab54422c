#pragma once
// One media stream of a media session over one local interface: the UDP sockets for RTP and
// RTCP bound inside the session's port range (or a listener for RTP over TCP), the ICE agent
// (the channel's primary base), two TURN clients, two DTLS endpoints, the SRTP sessions and the
// media plane (RtpStream), the SCTP association of application sharing, the media endpoint and
// the recording tap. The channel gathers candidates from construction on, connects on Connect
// (ICE, then DTLS-SRTP or SCTP) and decides its own connect outcome, which it hands to its
// owner; the owner (the session) turns the outcomes of all its channels into one result.
//
//   gathering: ports bound and lookups answered (complete), DTLS initialized, ICE gathers,
//   ICE initialized or a bind failure (gathering finished: the owner's tryMediaInitialized)
//   connection: Idle --Connect--> Connecting --verdict--> Connected or Failed (Connect again
//   from either); every state --disconnect--> Closing --nothing left--> channelDisconnected
//
// Everything runs on the thread of the loop the channel was created on; outcomes that Connect
// decides at once arrive from a later loop pass, never inside the call.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/dtls/dtls.h"
#include "media/ice/ice.h"
#include "media/media_endpoint.h"
#include "media/media_names.h"
#include "media/rtp/address_latch.h"
#include "media/rtp/rfc4571_framing.h"
#include "media/sctp/sctp_rtc.h"
#include "media/session/close_socket.h"
#include "media/session/dns_request.h"
#include "media/session/early_dtls.h"
#include "media/session/media_recording.h"
#include "media/session/rtp_stream.h"
#include "media/session/turn_tcp_stream.h"
#include "media/turn/turn.h"
#include "sdk/common/base/types.h"
#include "sdk/common/log/log_flags.h"
#include "sdk/common/loop/io_exec.h"
#include "sdk/common/loop/posted_calls.h"
#include "sdk/common/loop/task.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/loop/vstd_list.h"
#include "sdk/common/socket/socket.h"
#include "sdk/common/state/state_machine.h"

class HTTPProxy;
class IDns;
class IMedia;
class IceCandidate;
class MediaChannel;
class MediaConfig;
class MediaTurnError;
class UMedia;

// Instance-log flag of the channel's lines (the session's flag).
constexpr u64 MEDIA_CHANNEL_LOG_FLAG = LOG_FLAG_MEDIA;

// The session a channel belongs to (Media implements it).
class UMediaChannel {
public:
    // The session and its user for the pass-throughs; a null user makes them do nothing.
    virtual IMedia* ChannelMedia() = 0;
    virtual UMedia* ChannelUser() = 0;
    // A gathered candidate; true takes it (ownership passes), false refuses (the channel
    // deletes it).
    virtual bool addIceCandidate(IceCandidate* candidate) = 0;
    // The channel finished gathering, or its set-up ended without gathering (both false).
    virtual void tryMediaInitialized(bool haveSrflx, bool haveRelay) = 0;
    // True only for the first channel that asks since the session's last Connect.
    virtual bool iceClaimNomination() = 0;
    // The channel's connect outcome (MEDIA_CONNECT_..., media_names.h) with its TURN outcome record, if it has
    // one (valid during the call). The session keeps the TURN records per address family, makes
    // the first channel that succeeds its connected channel (reporting success once and telling
    // the other channels to AbandonChecks), and reports a failure once no channel is without
    // a verdict.
    virtual void disconnectIcePath(MediaChannel* channel, int reason, const MediaTurnError* turnError) = 0;
    // The channel has closed completely; the session unlinks and deletes it inside this call.
    virtual void channelDisconnected(MediaChannel* channel) = 0;

protected:
    ~UMediaChannel() = default;
};

// What a channel is made with. Texts are copied; providers, context and local are borrowed.
struct MediaChannelParams {
    ISocketProvider* udp = nullptr;
    ISocketProvider* tcp = nullptr;
    // The DTLS context: local certificate fingerprint, handed to the DTLS endpoints.
    ISocketContext* socketContext = nullptr;
    u16 minPort = 0;
    u16 maxPort = 0;
    IoMux* iomux = nullptr;
    UMediaChannel* media = nullptr;
    MediaType mediaType = MediaType::Audio;
    const char* localAddr = nullptr;
    bool ipv6 = false;
    // Listens for one RTP-over-TCP connection (RFC 4571) instead of using UDP.
    bool rtpOverTcp = false;
    // May connect without ICE to the address of the remote codec.
    bool primary = false;
    const char* stunServers = nullptr;
    const char* turnServers = nullptr;
    const char* turnUsername = nullptr;
    const char* turnPassword = nullptr;
    bool turnOnly = false;
    bool iceNoHost = false;
    bool stunSlow = false;
    int dropMediaTx = 0;
    int dropMediaRx = 0;
    // The session's local record; the channel adds the fingerprint text.
    MediaConfig* local = nullptr;
    IInstanceLog* log = nullptr;
    // Make the endpoints of the video and sharing media types; a kind without one has none.
    MediaEndpointFactories endpoints;
    int interfaceNumber = 1;
    int interfaceCount = 1;
    // Recording parameters, handed to the recording tap unread.
    ISocketProvider* tlsProvider = nullptr;
    const char* recordingUrl = nullptr;
    const byte* recordingGuid = nullptr;  // 16 bytes or null
    bool recordOn = false;
    bool recordRtpStream = false;
    const char* currentUserSip = nullptr;
    const char* recordingUsername = nullptr;
    const char* recordingPassword = nullptr;
};

// The connection; gathering is told by GatheringFinished.
enum class MediaChannelState { Idle, Connecting, Connected, Failed, Closing, Count };

constexpr StateTable<MediaChannelState> mediaChannelStates = {
    {MediaChannelState::Idle, "Idle", {MediaChannelState::Connecting, MediaChannelState::Failed, MediaChannelState::Closing}},
    {MediaChannelState::Connecting, "Connecting",
     {MediaChannelState::Connected, MediaChannelState::Failed, MediaChannelState::Closing}},
    {MediaChannelState::Connected, "Connected",
     {MediaChannelState::Connecting, MediaChannelState::Failed, MediaChannelState::Closing}},
    {MediaChannelState::Failed, "Failed",
     {MediaChannelState::Connecting, MediaChannelState::Connected, MediaChannelState::Closing}},
    {MediaChannelState::Closing, "Closing", {}},
};

class MediaChannel : public Ice,
                     private USocket,
                     private TurnUser,
                     private UTimer,
                     private UMediaEndpoint,
                     private UDtls,
                     private USctpRtc,
                     private SctpRtc,
                     private MediaRecordingUser,
                     public UIoExec,
                     public vstd::listElement<MediaChannel>,
                     private URtpStream {
public:
    // Starts the port search and the name lookups at once.
    explicit MediaChannel(const MediaChannelParams& params);
    ~MediaChannel() override;
    MediaChannel(const MediaChannel&) = delete;
    MediaChannel& operator=(const MediaChannel&) = delete;

    // Starts connecting to the peer the remote record describes (it stays the session's).
    // iceRole 1 when the peer controls; dtlsRole is the peer's setup role (1 active, 2 passive,
    // other: the controlling side is the DTLS server).
    void Connect(MediaConfig* remote, u8 iceRole, int dtlsRole);
    // Starts the close; the reason goes to the ICE agent's abort. A second call only logs.
    void disconnect(MediaConfig* remote, int reason);
    // Ends gathering with what the channel has (STUN requests and TURN allocations stopped).
    void AbortGathering();
    // Forgets the four SRTP sessions: plain RTP and RTCP until new keys arrive.
    void CleanSrtpKeys();

    // The media plane.
    void RtpSend(const byte* data, int len, u32 timestamp, i16 sequenceGap, bool marker) override;
    void RtcpSend(const byte* packet, int len) override;
    void SendFullIntraRequest(bool repeat) override;
    void RtpDtmf(char digit, u8 payloadType);

    // Asked by the session once this channel is not its connected one: abort the ICE checks
    // and take a verdict without a report.
    void AbandonChecks();

    Ice* IceAgent() { return this; }
    // Null until Connect made one for the remote's media type.
    IMediaEndpoint* Endpoint() { return endpoint; }
    MediaRecording* Recording() { return &recording; }
    bool GatheringFinished() const { return gatheringFinished; }
    bool HasVerdict() const { return verdict; }
    const char* Address() const { return localAddrCopy; }
    // The local RTP port (0 until bound).
    u16 Port() const { return localRtpPort; }
    bool IPv6() const { return ipv6; }
    bool Primary() const { return primary; }
    bool Tcp() const { return rtpOverTcp; }
    MediaChannelState State() const { return state.Get(); }
    const MediaTurnError* TurnError() const { return turnError; }
    RtpStream& Stream() { return stream; }

    // Process-wide TURN server order: when a session gathered no relayed candidate it calls
    // this, so that the next session starts with the other of two listed servers.
    static void SwitchTurnServers();

    // A connect outcome that Connect decided (its reason is the data), run by the posted call
    // that carries it; a closing channel reports nothing.
    void IoExec(void* data) override;

private:
    friend void MediaChannelTestingReceive(MediaChannel* channel, bool rtcp, byte* data, size_t len,
                                           const byte addr[16], u16 port);

    enum TimerIndex : int {
        TimerIce,
        TimerSctpHandshake,
        TimerSctpData,
        TimerDtlsRtp,
        TimerDtlsRtcp,
        TimerTurnRtp,
        TimerTurnRtcp,
        TimerFir,
        TimerReport,
        TimerDtmf,
        TimerLoss,
        TimerCount,
    };
    static constexpr size_t bufferSize = 8192;
    static constexpr int lookupCount = 6;  // STUN servers 1 to 4, TURN servers 1 and 2

    // Ice user operations.
    ISocket* iceRtpSocket() override;
    ISocket* iceRtcpSocket() override;
    ISocket* iceTcpSocket() override;
    ISocket* iceMediaRtpSocket() override;
    ISocket* iceMediaRtcpSocket() override;
    ISocket* iceMediaTcpSocket() override;
    ISocket* iceTurnRtpSocket() override;
    ISocket* iceTurnRtcpSocket() override;
    void iceTimerStart(unsigned ms) override;
    void iceTimerStop() override;
    void iceInitialized(const IceCandidateRecord* local) override;
    bool iceAddCandidate(int type, const byte baseAddr[16], u16 baseRtpPort, u16 baseRtcpPort, const byte addr[16],
                         u16 rtpPort, u16 rtcpPort, u32 rtpPriority, u32 rtcpPriority) override;
    void IceConnected(const byte localAddr[16], u16 localRtpPort, u16 localRtcpPort, u16 remoteRtpPort,
                      const byte remoteAddr[16], u16 remoteRtcpPort, bool viaTurn, const byte* fingerprint,
                      int fingerprintLen, bool controlling) override;
    void iceSendto(ISocket* socket, const byte* data, int len, const byte addr[16], u16 port, bool viaTurn) override;
    bool iceClaimNomination() override;
    void IceRemoteMoved(const byte remoteAddr[16], u16 remoteRtpPort) override;

    // USocket.
    void SocketConnectComplete(ISocket* socket) override;
    void SocketBindResult(ISocket* socket, const char* localAddr, u16 localPort) override;
    void SocketListenResult(ISocket* socket, const char* remoteAddr, u16 remotePort) override;
    void SocketAcceptComplete(ISocket* socket) override;
    void SocketShutdown(ISocket* socket, shutdownReason reason) override;
    void SocketSendResult(ISocket* socket) override;
    void SocketRecvResult(ISocket* socket, void* buf, size_t len) override;
    void SocketRecvFromResult(ISocket* socket, void* buf, size_t len, const byte* addr, u16 port) override;
    void SocketRecvCanceled(ISocket* socket, void* buf) override {}

    // TurnUser.
    void TurnSend(void* context, const byte* data, int len) override;
    void TurnTimerStart(void* context, unsigned ms) override;
    void TurnTimerStop(void* context) override;
    void TurnAllocated(void* context) override;
    void TurnReleased(void* context) override;
    void turnFailed(void* context, int error, const char* text) override;
    bool TurnNewLocalPort(void* context) override;

    // UTimer.
    void TimerOnTimeout(ITimer* timer) override;

    // UMediaEndpoint.
    void RtpRecv(const byte* data, int len, u32 timestamp, i16 sequenceDifference, bool marker) override;
    void RtpSendResult(unsigned value1, unsigned value2, unsigned value3) override;
    void SctpRecv(const byte* data, int len) override;
    void SctpRecvAck(unsigned number) override;
    void EndpointEvent(uintptr_t value1, uintptr_t value2, uintptr_t value3, uintptr_t value4) override;
    void SctpSend(const byte* data, int len, unsigned number) override;
    u16 GetRtpSequence() override;
    void MediaEvent(unsigned type, void* data) override;

    // UDtls.
    void dtlsInitialized(unsigned id, const byte* fingerprint, size_t length) override;
    void dtlsConnected(unsigned id) override;
    void dtlsTimerStart(unsigned id, unsigned ms) override;
    void dtlsTimerStop(unsigned id) override;
    void dtlsConnectionClosed(unsigned id, int error) override;
    void dtlsSend(unsigned id, const byte* data, size_t length) override;
    void DtlsRecvApplicationData(unsigned id, byte* buffer, size_t length) override;
    void dtlsSrtpKeys(unsigned id, const byte* keyingMaterial, const char* profile) override;

    // USctpRtc and SctpRtc.
    void SctpFailed(int result) override;
    void SctpTransmit(byte* packet, size_t length) override;
    void SctpDataReceived(const byte* data, size_t length) override;
    void SctpDataAcked(int number) override;
    void DataTimerStart(unsigned ms) override;
    void DataTimerStop() override;
    void HandshakeTimerStart(unsigned ms) override;
    void HandshakeTimerStop() override;

    // URtpStream.
    u64 RtpNow() override;
    void RtpTimerStart(RtpTimer timer, unsigned ms) override;
    void RtpTimerStop(RtpTimer timer) override;
    bool RtpTransportUsable() override;
    void RtpTransmit(RtpComponent component, const byte* data, size_t len) override;
    void RtpDeliver(const byte* payload, int len, u32 timestamp, i16 sequenceDifference, bool marker) override;
    void RtpFirstMedia(u32 ssrc, u8 payloadType) override;
    void RtpDtmfStart(char digit) override;
    void RtpDtmfEnd(char digit) override;
    void RtpEvent(unsigned type, void* data) override;
    bool RtpAccept(u32 ssrc) override;
    void RtpPlainSent(const byte* header, size_t headerLen, const byte* payload, size_t len) override;
    void RtpPlainReceived(const byte* packet, size_t len) override;

    // MediaRecordingUser.
    void RecordingStopped(const char* error) override;
    void RecordingStarted() override;
    void RecordingCloseComplete() override;

    // The connect outcomes decided inside Connect and the close, posted through a member of
    // their own: the ICE base posts its results as well.
    class Posts final : public ::UPostedCalls {
    public:
        explicit Posts(MediaChannel* channel) : channel(channel) {}
        void PostedCall(unsigned reason) override { channel->IoExec((void*)(uintptr_t)reason); }
        bool CloseReady() override { return channel->closeComplete(); }
        void FinalClose() override { channel->media->channelDisconnected(channel); }

    private:
        MediaChannel* channel;
    };

    // Set-up and gathering (media_channel.cpp, media_channel_setup.cpp).
    void parseStunServers(const char* list);
    void parseTurnServers(const char* list);
    void startLookup(int index, const char* host, u16 port, int timeoutMs, unsigned flags);
    void dnsRequestComplete(DnsRequest* request);
    void CloseSocketComplete(CloseSocket* task);
    void tryInitialized();
    void initialized();
    void startRelayGathering();
    void promoteAlternate();
    void cancelAlternate();
    bool alternatePending() const;

    // Connecting (media_channel_connect.cpp).
    bool chooseCodec(MediaConfig* remote);
    void makeEndpoint(MediaType type, int coder);
    void copyRemoteIce(MediaConfig* remote);
    void postResult(int reason);
    void report(int reason);
    // Where media and RTCP go, and where the latch expects the peer.
    void setRemote(const byte remoteAddr[16], u16 remoteRtpPort, u16 remoteRtcpPort);
    void startMedia();
    void raiseError(int code, const char* text, const char* src);
    bool isForeignSocket(ISocket* socket) const;
    bool transportUsable() const;
    void setState(MediaChannelState next);

    // Receiving (media_channel_recv.cpp).
    void mediaRecvEvent(ISocket* socket, byte* data, size_t len, const byte* addr, u16 port);
    void mediaRtcpRecvEvent(ISocket* socket, byte* data, size_t len, const byte* addr, u16 port);
    void rtpReceive(byte* data, size_t len, const byte* addr, u16 port);
    void tcpReceive(ISocket* socket, size_t len);
    void turnTcpReceive(ISocket* socket, size_t len);
    void connectTurnTcp(ISocket* socket, int server);

    // TURN over TCP through an HTTP proxy (media_channel_tunnel.cpp).
    bool lookForProxy(int server);
    void sendTunnelRequest(ISocket* socket);
    bool tunnelAnswered(ISocket* socket, TurnTcpEvent event, const byte* head, size_t len, unsigned status);
    void retryTunnel(ISocket* socket);
    void sendOnPath(bool rtcp, const byte* data, size_t len);
    void sendFramed(const byte* data, size_t len);
    static bool isPrivate(const byte addr[16]);

    // Closing (media_channel_close.cpp).
    bool closing() const { return state.Is(MediaChannelState::Closing); }
    bool closeComplete() const;
    void checkClosed();
    void releaseTurn();

    UMediaChannel* media;
    IoMux* loop;
    IInstanceLog* logger;
    const MediaEndpointFactories endpoints;
    MediaConfig* local;
    ISocketProvider* udp;
    ISocketProvider* tcp;
    ISocketContext* socketContext;
    IDns* dns;
    IMediaEndpoint* endpoint = nullptr;
    StateMachine<MediaChannelState> state;

    char* localAddrCopy = nullptr;
    u16 cursor;
    u16 lastPort;
    MediaType mediaType;
    bool ipv6;
    bool rtpOverTcp;
    bool primary;
    bool noReport;

    bool complete = false;
    bool gatheringFinished = false;
    bool rtpBindPending = true;
    bool rtcpBindPending = false;
    bool bindFailed = false;
    bool portsExhausted = false;
    bool verdict = false;
    bool mediaNotStarted = true;
    bool relayInUse = false;
    bool controllingRole = false;
    int dtlsRole = 0;
    bool firstPacketSeen = false;
    bool rtcpMuxInUse = false;

    ISocket* rtp = nullptr;
    ISocket* rtcp = nullptr;
    ISocket* mc = nullptr;
    ISocket* listener = nullptr;
    ISocket* connection = nullptr;
    // TURN over TCP: to server 1 for RTP, to server 2 (racing), to server 1 for RTCP.
    ISocket* turnTcp = nullptr;
    ISocket* turnTcpAlt = nullptr;
    ISocket* turnTcpRtcp = nullptr;
    TurnTcpStream* turnStream[2] = {};  // RTP, RTCP
    byte connectionAddr[16] = {};
    u16 connectionPort = 0;
    Rfc4571Reader framing;
    byte* tcpBuffer = nullptr;
    byte mcAddr[16] = {};
    u16 mcPort = 0;
    bool mcBound = false;  // the MC socket's bind has succeeded
    // Replaced RTP-over-TCP connections until their shutdown.
    std::vector<ISocket*> retired;

    byte* rtpBuffer;
    byte* rtcpBuffer = nullptr;

    // Remote: signalled (from ICE or the remote codec) and current (where media goes).
    byte signalledAddr[16] = {};
    byte remoteAddr[16] = {};
    u16 remoteRtpPort = 0;
    u16 remoteRtcpPort = 0;
    AddressLatch latch;
    // Source of the packet being received.
    byte sourceAddr[16] = {};
    u16 sourcePort = 0;

    IDtls* dtlsRtp = nullptr;
    IDtls* dtlsRtcp = nullptr;
    EarlyDtls earlyDtls;
    Turn* turnRtp;
    Turn* turnRtcp;

    // STUN and TURN servers.
    char* stunList = nullptr;
    char* turnList = nullptr;
    char* stunNames[ICE_STUN_SERVERS] = {};
    struct TurnServer {
        char* host = nullptr;
        char* address = nullptr;
        u16 port = 0;
        bool tcp = false;
        // Reached through the proxy (host, address and port are the proxy's): the server's
        // own host and port, which the CONNECT request names.
        std::string tunnelHost;
        u16 tunnelPort = 0;
        HTTPProxy* proxy = nullptr;  // an entry of proxies
        bool direct = false;         // no proxy served: reached directly
    } turnServer[2];
    // The proxies for the TURN servers over TCP, looked up once.
    vstd::list<HTTPProxy>* proxies = nullptr;
    // The proxy asked for credentials: every later CONNECT carries them.
    bool proxyCredentials = false;
    DnsRequest* lookups[lookupCount] = {};
    UTaskTemplate<MediaChannel, DnsRequest> dnsTasks{this, &MediaChannel::dnsRequestComplete,
                                                     &MediaChannel::dnsRequestComplete};
    // Closing the RTP, RTCP and multicast sockets.
    CloseSocket* closeTasks[3] = {};
    UTaskTemplate<MediaChannel, CloseSocket> closeTaskUser{this, &MediaChannel::CloseSocketComplete,
                                                           &MediaChannel::CloseSocketComplete};
    bool stunSlowFlag;
    bool turnOnlyFlag;

    MediaTurnError* turnError = nullptr;
    Posts postsUser{this};
    PostedCalls posts{loop, &postsUser, {"MediaChannel", this, logger, MEDIA_CHANNEL_LOG_FLAG}};

    int payloadType;
    // Telephone-event payload types of the current codec (ours, the remote's), for the recording.
    u8 dtmfPtLocal = 0;
    u8 dtmfPtRemote = 0;
    int coder = 0;
    u32 dtlsConnectedAt8 = 0;
    int dropRx;
    unsigned dropCountdown = 0;
    unsigned dropBurst = 0;

    RtpStream stream;
    MediaRecording recording;
    ITimer* timers[TimerCount];
};

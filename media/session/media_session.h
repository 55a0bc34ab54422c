#pragma once
// Media: one media session of one media type for one call leg (IMedia). It makes one
// MediaChannel per usable local address (two with RTP over TCP), collects the candidates they
// gather into one local description, lets every channel run ICE on Connect, keeps the first
// channel that connects and passes every send to it, and closes in order: MediaCloseComplete
// comes once, after the last channel, the host-name lookup and the route probe are gone.
//
// With a host-PBX name the session first resolves it and probes the route to it with a UDP
// connect (nothing is sent): the local address the system picks becomes the primary address,
// the one that may connect without ICE. Everything runs on the thread of the session's loop;
// MediaInitializeComplete, a Connect that has no channel to try and MediaCloseComplete come from
// a later pass than the call that caused them.
#include "media/media.h"
#include "media/media_endpoint.h"
#include "media/session/channel_plan.h"
#include "media/session/dns_request.h"
#include "media/session/excluded_interfaces.h"
#include "media/session/local_candidates.h"
#include "media/session/media_channel.h"
#include "media/session/media_state.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/io_exec.h"
#include "sdk/common/loop/posted_calls.h"
#include "sdk/common/loop/task.h"
#include "sdk/common/socket/socket.h"

class IDns;
class ISocket;
class MediaTurnError;

class Media : public IMedia,
              private USocket,
              public UIoExec,
              public IInstanceLog,
              public UMediaChannel,
              private UPostedCalls {
public:
    // endpoints make the endpoints of video and sharing channels.
    Media(IoMux* iomux, UMedia* user, IInstanceLog* log, MediaEndpointFactories endpoints = {});
    // Asserts when a channel, the lookup or the probe still exists (MediaCloseComplete not yet sent).
    ~Media() override;

    // IMedia.
    void Initialize(ISocketProvider* udp, ISocketProvider* tcp, ISocketContext* socketContext, u16 minPort,
                    u16 maxPort, const char* stunServers, const char* turnServers, const char* turnUsername,
                    const char* turnPassword, int mediaType, bool stunSlow, bool turnOnly, bool iceNoHost,
                    bool rtpOverTcp, int dropMediaTx, int dropMediaRx, const char* hostPbx, bool noVpnAddresses,
                    vstd::list<CodecAssignments>* codecAssignments, bool rtcpMux, ISocketProvider* tlsProvider,
                    const char* excludeInterfaces, const char* recordingUrl, const byte* recordingGuid,
                    bool recordOn, bool recordRtpStream, const char* currentUserSip,
                    const char* recordingUsername, const char* recordingPassword) override;
    void Connect(MediaConfig* remote, u8 iceRole, int dtlsRole) override;
    void RtpSend(const byte* data, int len, u32 timestamp, int reserved, int info, bool flag) override;
    void RtpForward(const byte* data, int len, u32 timestamp, i16 sequenceGap, bool marker) override;
    void RtcpSend(const byte* packet, int len) override;
    void SendFullIntraRequest(bool repeat) override;
    void RtpDtmf(char digit, u8 payloadType) override;
    void RecordingOn(bool on) override;
    void RequestKeyFrame() override;
    void SctpSend(const byte* data, int len, unsigned number) override;
    void Reserved() override {}
    void Close() override;
    bool IsClosed() override { return closing(); }
    void RewriteIceCredentials(const char* usr, const char* pwd) override;
    void CleanSrtpKeys() override;

    // UMediaChannel: what the channels tell their session.
    IMedia* ChannelMedia() override { return this; }
    UMedia* ChannelUser() override { return user; }
    bool addIceCandidate(IceCandidate* candidate) override;
    void tryMediaInitialized(bool haveSrflx, bool haveRelay) override;
    bool iceClaimNomination() override;
    void disconnectIcePath(MediaChannel* channel, int reason, const MediaTurnError* turnError) override;
    void channelDisconnected(MediaChannel* channel) override;

    MediaState State() const { return state.Get(); }

    // IInstanceLog of the session's own objects.
    const char* GetAppName() override { return "media"; }
    const char* GetAppDomain() override { return ""; }

    // The final clean-up (DeleteAll), run by FinalClose.
    void IoExec(void* data) override;

private:
    // The route probe.
    void SocketConnectComplete(ISocket* socket) override;
    void SocketShutdown(ISocket* socket, shutdownReason reason) override;
    void SocketRecvCanceled(ISocket* socket, void* buf) override {}
    // UPostedCalls: the answers, and the final clean-up once the lookup, the probe and every
    // channel are gone.
    enum : unsigned { postInitialized, postNotReachable };
    void PostedCall(unsigned call) override;
    bool CloseReady() override { return closeDone(); }
    void FinalClose() override { IoExec(nullptr); }
    bool closing() const { return state.In(MediaState::Closing, MediaState::Closed); }

    void dnsRequestComplete(DnsRequest* request);
    // Fetches the local addresses and makes the channels; primary may be null. Answers
    // Initialize at once (from a later pass) when no channel was made.
    void createChannels(const char* primary, const char* caller);
    // Hands local to the user from a later pass.
    void completeInitialize();
    bool allGathered() const;
    // Every channel has gathered: the codecs, then MediaInitializeComplete.
    void finishGathering();
    void CreateMediaCodecs();
    MediaChannel* representativeChannel();
    bool closeDone() const;
    int channelCount() const;
    void DeleteAll();
    void keepTurnError(MediaChannel* channel, const MediaTurnError* turnError);
    void reportFailure(int reason);
    void markUnsuitable(const MediaTurnError* error);
    void freeTexts();

    IoMux* iomux;
    UMedia* user;
    IInstanceLog* log;
    const MediaEndpointFactories endpoints;

    MediaConfig* local = nullptr;
    MediaConfig* remote = nullptr;
    ISocketProvider* udp = nullptr;
    ISocketProvider* tcp = nullptr;
    ISocketContext* socketContext = nullptr;
    ISocketProvider* tlsProvider = nullptr;
    vstd::list<CodecAssignments>* codecAssignments = nullptr;
    IDns* dns = nullptr;
    DnsRequest* dnsRequest = nullptr;
    UTaskTemplate<Media, DnsRequest> dnsTask;
    ISocket* probe = nullptr;
    vstd::list<LocalAddr>* addresses = nullptr;
    vstd::list<MediaChannel> channels;
    // The local record on its way to the user.
    MediaConfig* answer = nullptr;
    MediaChannel* connected = nullptr;
    MediaChannel* multicastChannel = nullptr;
    bool nominationClaimed = false;
    bool creating = false;

    char* stunServers = nullptr;
    char* turnServers = nullptr;
    char* turnUsername = nullptr;
    char* turnPassword = nullptr;
    u16 minPort = 0;
    u16 maxPort = 0;
    bool turnOnly = false;
    bool iceNoHost = false;
    bool rtpOverTcp = false;
    bool stunSlow = false;
    bool noVpnAddresses = false;
    bool recordOn = false;
    bool recordRtpStream = false;
    int dropMediaTx = 0;
    int dropMediaRx = 0;
    MediaType mediaType = MediaType::Audio;
    char* currentUserSip = nullptr;
    char* recordingUrl = nullptr;
    char* recordingUsername = nullptr;
    char* recordingPassword = nullptr;
    byte recordingGuid[16] = {};
    bool haveRecordingGuid = false;

    LocalCandidates candidates;
    ExcludedInterfaces excluded;
    MediaTurnError* ipv4TurnError = nullptr;
    MediaTurnError* ipv6TurnError = nullptr;
    StateMachine<MediaState> state{mediaStates, MediaState::Idle, {"Media", this, log, MEDIA_LOG_FLAG}};
    PostedCalls posts{iomux, this, {"Media", this, log, MEDIA_LOG_FLAG}};
};

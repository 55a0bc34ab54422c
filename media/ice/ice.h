#pragma once
// The ICE agent of one media channel (RFC 8445 with the TCP candidates of RFC 6544). It gathers
// the candidates of one local interface (host, server-reflexive through up to four STUN servers,
// the relayed one the TURN side hands over), pairs them with the peer's, runs paced connectivity
// checks, resolves role conflicts, nominates or accepts a nomination and reports one selected
// pair, or failure. The agent touches no socket and no timer itself: its owner (the media
// channel) implements the user operations below and feeds it the timer and the STUN packets.
// Everything runs on the owner's event loop; nothing locks.
//
// Where it differs from RFC 8445: no foundations of its own and no frozen-pair algorithm (every
// pair starts waiting, a pair's RTCP component after its RTP component succeeded); checks go out
// in paced rounds; the controlling side nominates the first pair that succeeds, once per
// Connect; the controlled side concludes only on a nominated pair and fails after one wait of
// 2 s when nothing is left to check; a role switch reruns Connect, at most once per Connect.
//
// Agent states: constructed -> gathering -> gathered -> checking -> concluded; a new gathering
// from any state; Connect from gathered, checking or concluded; an abort back to gathered.
//
// Gathering complete and the verdict reach the owner (iceInitialized, IceConnected) from a later
// loop pass, never inside the call that caused them; a verdict superseded by a new gathering, a
// Connect or an abort before its pass is dropped.
#include <vector>

#include "media/ice/ice_records.h"
#include "sdk/common/base/types.h"
#include "sdk/common/log/log_flags.h"
#include "sdk/common/loop/btree.h"
#include "sdk/common/loop/posted_calls.h"
#include "sdk/common/loop/vstd_list.h"
#include "sdk/common/state/state_machine.h"

class IoMux;
class IInstanceLog;
class ISocket;
class IceCheck;
struct StunRequest;

// Log category of every agent message.
#define ICE_LOG_FLAG LOG_FLAG_ICE
#define ICE_STUN_SERVERS 4
#define ICE_MAX_PRFLX 4

enum class IceState { Constructed, Gathering, Gathered, Checking, Concluded, Count };

constexpr StateTable<IceState> iceStates = {
    {IceState::Constructed, "constructed", {IceState::Gathering}},
    {IceState::Gathering, "gathering", {IceState::Gathered}},
    {IceState::Gathered, "gathered", {IceState::Gathering, IceState::Checking}},
    {IceState::Checking, "checking", {IceState::Gathering, IceState::Gathered, IceState::Concluded}},
    {IceState::Concluded, "concluded", {IceState::Gathering, IceState::Gathered, IceState::Checking}},
};

struct IceStunServer {
    byte addr[16];
    const char* name;  // for the log; may be null
    int port;          // 0: entry not used
};

class Ice : private UPostedCalls {
public:
    Ice(IoMux* iomux, IInstanceLog* log, int interfaceNumber, int interfaceCount);
    virtual ~Ice();

    void iceInitialize(bool rtcpComponent, const byte* fingerprint, int fingerprintLen);
    // type 0, or 4 for the passive TCP candidate of an RTP-over-TCP channel.
    void iceHostAddr(const byte addr[16], int type);
    // An all-zero local address: no relay. The mapped values are not used.
    void GatheringRelayFinished(const byte localAddr[16], u16 localRtpPort, u16 localRtcpPort, u16 relayRtpPort,
                                const byte relayAddr[16], u16 relayRtcpPort, const byte mappedAddr[16],
                                u16 mappedRtpPort, u16 mappedRtcpPort);
    void iceAbortStun();
    void Connect(const IceCandidateRecord* remote, bool controlling, bool legacy);
    // True when the packet is a STUN Binding message, which the agent then consumes.
    bool iceStunRecv(ISocket* socket, const byte remoteAddr[16], u16 remotePort, u16 localPort,
                     const byte localAddr[16], byte* packet, int len, u16 turnChannel);
    void iceTimeout();
    // 0 working path found elsewhere, 1 call terminated, 2 reset.
    void iceAbortConnect(int reason);
    void iceRewriteCredentials(const char* usr, const char* pwd);
    void printIceCandidates();

    // Read access for the owner and its tests.
    IceState State() const { return state.Get(); }
    bool Controlling() const { return controlling; }
    bool Legacy() const { return legacy; }
    const IceCandidateRecord& Local() const { return local; }
    const IceCandidateRecord& Remote() const { return remote; }
    u64 TieBreaker() const { return tieBreaker; }

protected:
    // User operations, implemented by the owner.
    virtual ISocket* iceRtpSocket() = 0;
    virtual ISocket* iceRtcpSocket() = 0;
    virtual ISocket* iceTcpSocket() = 0;
    virtual ISocket* iceMediaRtpSocket() = 0;
    virtual ISocket* iceMediaRtcpSocket() = 0;
    virtual ISocket* iceMediaTcpSocket() = 0;
    virtual ISocket* iceTurnRtpSocket() = 0;
    virtual ISocket* iceTurnRtcpSocket() = 0;
    virtual void iceTimerStart(unsigned ms) = 0;
    virtual void iceTimerStop() = 0;
    // Null when gathering found no candidate.
    virtual void iceInitialized(const IceCandidateRecord* local) = 0;
    // False refuses the candidate.
    virtual bool iceAddCandidate(int type, const byte baseAddr[16], u16 baseRtpPort, u16 baseRtcpPort,
                                 const byte addr[16], u16 rtpPort, u16 rtcpPort, u32 rtpPriority,
                                 u32 rtcpPriority) = 0;
    // All-zero addresses mean failure.
    virtual void IceConnected(const byte localAddr[16], u16 localRtpPort, u16 localRtcpPort, u16 remoteRtpPort,
                              const byte remoteAddr[16], u16 remoteRtcpPort, bool viaTurn, const byte* fingerprint,
                              int fingerprintLen, bool controlling) = 0;
    // The agent keeps (or frees) data; the owner sends a copy.
    virtual void iceSendto(ISocket* socket, const byte* data, int len, const byte addr[16], u16 port,
                           bool viaTurn) = 0;
    virtual bool iceClaimNomination() = 0;
    // After IceConnected: the controlling peer nominated another of its addresses, which is now
    // the remote end of the selected pair (the RTCP port moves with it).
    virtual void IceRemoteMoved(const byte remoteAddr[16], u16 remoteRtpPort) = 0;

    // Configuration, written by the owner before iceInitialize.
    const char* localAddrText = nullptr;
    byte localAddr[16] = {};
    u16 localRtpPort = 0;
    u16 localRtcpPort = 0;
    IceStunServer stun[ICE_STUN_SERVERS] = {};
    bool stunSlow = false;
    bool turnOnly = false;
    bool iceNoHost = false;
    bool remoteRtcpMux = false;

    IInstanceLog* const log;
    IoMux* const iomux;

private:
    friend class IceCheckList;

    // Gathering.
    void addHost(int type, const byte addr[16], bool registration);
    void addCandidate(int type, const byte addr[16], u16 rtpPort, u16 rtcpPort, const byte relatedAddr[16],
                      u16 relatedRtpPort, u16 relatedRtcpPort, u32 rtpPriority, u32 rtcpPriority);
    void candidatePriorities(u32 typePreference, u32 localPreference, u32* rtp, u32* rtcp);
    void sendStunRequests();
    void stunResponse(ISocket* socket, byte* packet, int len);
    void finishHost();
    void settleSrflx();
    void finishSrflx(const IceCandidateEntry* a, const IceCandidateEntry* b);
    void foundSrflx(const IceCandidateEntry* result);
    void initialized();
    void freeStunRequests();
    void stunTimeoutPending();

    // Checks.
    void deleteChecks();
    void buildPairs();
    bool pairable(const IceCandidateEntry& l, const IceCandidateEntry& r) const;
    bool addCheck(IceCheck* check);
    void indexCheck(IceCheck* check);
    void removeCheck(IceCheck* check);
    IceCheck* findCheck(bool tcp, bool rtcp, const byte localAddr[16], u16 localPort, const byte remoteAddr[16],
                        u16 remotePort);
    IceCheck* firstByPriority() const;
    IceCheck* nextByPriority(IceCheck* check) const;
    void iceNextCheck();
    bool paceCheck(IceCheck* check);
    void newRequest(IceCheck* check, bool rtcp, bool useCandidate);
    void send(IceCheck* check, bool rtcp);
    void nominate(IceCheck* check, bool both);

    // Receiving.
    void recvErrorResponse(IceCheck* check, bool rtcp, byte* packet, int len);
    void recvSuccessResponse(IceCheck* check, bool rtcp, bool viaTurn, byte* packet, int len, const byte* remoteAddr,
                             u16 remotePort, const byte* localAddr, u16 localPort);
    void recvRequest(ISocket* socket, bool tcp, bool rtcp, bool viaTurn, const byte remoteAddr[16], u16 remotePort,
                     u16 localPort, const byte localAddr[16], byte* packet, int len);
    void recvRequestOther(ISocket* socket, bool rtcp, bool viaTurn, const byte remoteAddr[16], u16 remotePort,
                          u16 localPort, const byte localAddr[16], byte* packet, int len);
    // True when the request is answered 487 and stops here.
    bool roleConflict(ISocket* socket, bool viaTurn, const byte remoteAddr[16], u16 remotePort,
                      const byte transaction[16], bool peerControlling, u64 peerTieBreaker);
    // Answers a refused request where an answer is due (401, 420); true when it was refused.
    bool refused(int result, const StunRequest& req, bool keyed401, ISocket* socket, bool viaTurn,
                 const byte remoteAddr[16], u16 remotePort);
    void answerSuccess(ISocket* socket, bool viaTurn, const byte transaction[16], const byte remoteAddr[16],
                       u16 remotePort);
    void answerError(ISocket* socket, bool viaTurn, const byte transaction[16], int code, bool integrity,
                     const byte remoteAddr[16], u16 remotePort, const u16* unknown = nullptr, int unknownCount = 0);
    // Before Connect the agent has neither its role nor its peer.
    bool awaitingPeer() const;
    // True when the request is a nomination kept for Connect to answer.
    bool keptForConnect(ISocket* socket, const byte remoteAddr[16], u16 remotePort, u16 localPort,
                        const byte localAddr[16], const byte* packet, int len, u16 turnChannel);
    void answerEarlyChecks();
    // True when a nomination after the conclusion moved the selected pair to its sender.
    bool followNomination(ISocket* socket, bool rtcp, bool viaTurn, const byte remoteAddr[16], u16 remotePort,
                          u16 localPort, const byte localAddr[16]);
    void learnPeerReflexive(ISocket* socket, bool tcp, bool rtcp, bool viaTurn, const byte remoteAddr[16],
                            u16 remotePort, u16 localPort, const byte localAddr[16], u32 peerPriority,
                            bool nominated);
    void triggeredChecks(IceCheck* check, bool viaTurn);

    // Conclusion and switches.
    void conclusion(bool viaTurn);
    void reconnect(bool newControlling, bool newLegacy);
    void iceSwitchRole();
    void iceSwitchToStunDraft2();

    // Log texts.
    int checkListText(char* out, int size, const IceCheck* selected, bool allMinus) const;
    int candidatesText(char* out, int size) const;

    // Posted results.
    enum : unsigned { postInitialized = 0, postConnected = 1, postMoved = 2 };
    void post(unsigned kind);
    void PostedCall(unsigned call) override;
    void FinalClose() override {}

    const int interfaceNumber;
    const int interfaceCount;
    StateMachine<IceState> state;
    PostedCalls posts;
    unsigned generation = 0;  // grows with every gathering, Connect and abort

    // Gathering.
    bool rtcpComponent = true;
    bool hostDone = false;
    bool srflxDone = false;
    bool relayDone = false;
    int localPreference = 0;
    int stunRequestCount = 0;
    struct StunSlot {
        byte transaction[16];
        byte* request;
        int len;
    } stunSlots[ICE_STUN_SERVERS][2] = {};
    IceCandidateEntry srflx[ICE_STUN_SERVERS] = {};

    // Candidates.
    IceCandidateRecord local = {};
    IceCandidateRecord remote = {};

    // Checking.
    bool controlling = false;
    bool roleSwitched = false;
    bool legacy = false;
    u64 tieBreaker = 0;
    btree* rtpIndex = nullptr;
    btree* rtcpIndex = nullptr;
    btree* tcpIndex = nullptr;
    btree* priorityIndex = nullptr;
    vstd::list<IceCheck> prflx;
    // The peer's nominations that came before Connect, answered by it; the first few only (the
    // rest repeat them).
    struct EarlyCheck {
        ISocket* socket;
        byte remoteAddr[16];
        byte localAddr[16];
        u16 remotePort;
        u16 localPort;
        u16 turnChannel;
        std::vector<byte> packet;
    };
    static constexpr size_t earlyCheckLimit = 4;
    std::vector<EarlyCheck> earlyChecks;
    int prflxCount = 0;
    u32 checkSequence = 0xFFFFFFFF;
    IceCheck* current = nullptr;
    IceCheck* nominated = nullptr;
    int messages = 0;
    bool waited = false;
    bool nominationSent = false;

    // Result.
    struct Selected {
        byte localAddr[16];
        u16 localRtpPort;
        u16 localRtcpPort;
        byte remoteAddr[16];
        u16 remoteRtpPort;
        u16 remoteRtcpPort;
        bool viaTurn;
        bool controlling;
    } selected = {};
};

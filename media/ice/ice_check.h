#pragma once
// One candidate pair of the agent's check list, with its RTP and RTCP components. A check stands
// in the agent's indexes through its four btree bases and, while it is a peer-reflexive pair
// still missing a component, in the agent's peer-reflexive list.
#include "sdk/common/base/types.h"
#include "sdk/common/loop/btree.h"
#include "sdk/common/loop/vstd_list.h"
#include "sdk/common/state/state_machine.h"

class ISocket;
class IInstanceLog;
struct IceCandidateEntry;

// A component of a pair. The controlling side goes waiting -> in-progress -> succeeded ->
// nominating -> nominated, the controlled side in-progress -> valid; the RTCP component starts
// frozen; any component fails when its retransmissions run out, and a peer's request restarts a
// frozen or failed one.
enum class IceCheckState { Frozen, Waiting, InProgress, Succeeded, Failed, Nominated, Valid, Nominating, Count };

constexpr StateTable<IceCheckState> iceCheckStates = {
    {IceCheckState::Frozen, "frozen",
     {IceCheckState::InProgress, IceCheckState::Failed, IceCheckState::Nominated, IceCheckState::Valid}},
    {IceCheckState::Waiting, "waiting", {IceCheckState::InProgress, IceCheckState::Failed}},
    {IceCheckState::InProgress, "in-progress",
     {IceCheckState::Succeeded, IceCheckState::Failed, IceCheckState::Valid, IceCheckState::Nominated,
      IceCheckState::Nominating}},
    {IceCheckState::Succeeded, "succeeded",
     {IceCheckState::Nominating, IceCheckState::Failed, IceCheckState::Nominated, IceCheckState::Valid}},
    {IceCheckState::Failed, "failed", {IceCheckState::InProgress, IceCheckState::Nominated, IceCheckState::Valid}},
    {IceCheckState::Nominated, "nominated", {IceCheckState::Failed, IceCheckState::Valid}},
    {IceCheckState::Valid, "valid", {IceCheckState::Failed, IceCheckState::Nominated}},
    {IceCheckState::Nominating, "nominating",
     {IceCheckState::Nominated, IceCheckState::Failed, IceCheckState::Valid}},
};

// Where a pair's messages go: local address and port, remote address and port.
struct IceConnectionKey {
    const byte* local;
    const byte* remote;
    u16 localPort;
    u16 remotePort;
};
// Address by address, then port by port.
int IceConnectionKeyCompare(const IceConnectionKey& a, const IceConnectionKey& b);
// The same addresses, and ports equal or one of them the discard port 9 of active TCP candidates.
bool IceTcpKeyMatches(const IceConnectionKey& a, const IceConnectionKey& b);

class IceCheck;

class IceCheckBtreeConnectionRtp : public btree {
public:
    int compare_key(const void* key) const override;
    int compare(const btree* other) const override;
};
class IceCheckBtreeConnectionRtcp : public btree {
public:
    int compare_key(const void* key) const override;
    int compare(const btree* other) const override;
};
class IceCheckBtreeConnectionRtpTcp : public btree {
public:
    int compare_key(const void* key) const override;
    int compare(const btree* other) const override;
};
// The first node is the highest priority; among equals the check created first.
class IceCheckBtreePriority : public btree {
public:
    int compare(const btree* other) const override;
};

struct IceCheckComponent {
    IceCheckComponent(IceCheckState initial, const StateLog& log) : state(iceCheckStates, initial, log) {}
    ~IceCheckComponent();
    // Frees the kept request and keeps buf (malloc'd) in its place.
    void Keep(byte* buf, int len);

    StateMachine<IceCheckState> state;
    bool nominated = false;
    byte transaction[16] = {};
    byte* request = nullptr;
    int requestLen = 0;
    byte retries = 0;
};

class IceCheck : public vstd::listElement<IceCheck>,
                 public IceCheckBtreeConnectionRtp,
                 public IceCheckBtreeConnectionRtcp,
                 public IceCheckBtreeConnectionRtpTcp,
                 public IceCheckBtreePriority {
public:
    // A pair of the two entries (both null: a peer-reflexive pair that the agent fills in).
    IceCheck(const IceCandidateEntry* local, const IceCandidateEntry* remote, bool mdnsLoopback, bool controlling,
             ISocket* rtpSocket, ISocket* rtcpSocket, bool viaTurn, u32 sequence, IInstanceLog* log, u64 logFlag);
    ~IceCheck() override;

    // Pair priority with G the controlling side's candidate priority and D the controlled one's.
    static u64 PairPriority(u32 local, u32 remote, bool controlling);
    void SetPriorities(u32 localRtp, u32 remoteRtp, u32 localRtcp, u32 remoteRtcp, bool controlling);

    IceConnectionKey RtpKey() const { return {localAddr, remoteAddr, localRtpPort, remoteRtpPort}; }
    IceConnectionKey RtcpKey() const { return {localAddr, remoteAddr, localRtcpPort, remoteRtcpPort}; }
    IceCheckComponent& Component(bool rtcp) { return rtcp ? rtcpState : rtp; }

    byte localAddr[16];
    u16 localRtpPort;
    u16 localRtcpPort;  // 0 when the pair has no RTCP socket
    byte remoteAddr[16];
    u16 remoteRtpPort;
    u16 remoteRtcpPort;
    u64 rtpPairPriority;
    u64 rtcpPairPriority;
    u32 localRtpPriority;
    u32 localRtcpPriority;
    u32 sequence;
    IceCheckComponent rtp;
    IceCheckComponent rtcpState;
    byte viaTurn;
    bool tcp;  // indexed in the TCP index
    ISocket* rtpSocket;
    ISocket* rtcpSocket;
};

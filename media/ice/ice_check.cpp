#include "media/ice/ice_check.h"

#include <cstdlib>
#include <cstring>

#include "media/ice/ice_records.h"

namespace {

int compareValues(u64 a, u64 b) { return a < b ? -1 : a > b ? 1 : 0; }

const byte ipv4Loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 127, 0, 0, 1};
const byte ipv6Loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

bool isIpv4(const byte* a)
{
    static const byte prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return !memcmp(a, prefix, 12);
}

const IceCheck* check(const IceCheckBtreeConnectionRtp* n) { return static_cast<const IceCheck*>(n); }
const IceCheck* check(const IceCheckBtreeConnectionRtcp* n) { return static_cast<const IceCheck*>(n); }
const IceCheck* check(const IceCheckBtreeConnectionRtpTcp* n) { return static_cast<const IceCheck*>(n); }
const IceCheck* check(const IceCheckBtreePriority* n) { return static_cast<const IceCheck*>(n); }

} // namespace

int IceConnectionKeyCompare(const IceConnectionKey& a, const IceConnectionKey& b)
{
    int c = memcmp(a.local, b.local, 16);
    if (!c) c = memcmp(a.remote, b.remote, 16);
    if (!c) c = compareValues(a.localPort, b.localPort);
    if (!c) c = compareValues(a.remotePort, b.remotePort);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool IceTcpKeyMatches(const IceConnectionKey& a, const IceConnectionKey& b)
{
    auto port = [](u16 x, u16 y) { return x == y || x == 9 || y == 9; };
    return !memcmp(a.local, b.local, 16) && !memcmp(a.remote, b.remote, 16) && port(a.localPort, b.localPort) &&
           port(a.remotePort, b.remotePort);
}

int IceCheckBtreeConnectionRtp::compare_key(const void* key) const
{
    return IceConnectionKeyCompare(*(const IceConnectionKey*)key, check(this)->RtpKey());
}
int IceCheckBtreeConnectionRtp::compare(const btree* other) const
{
    IceConnectionKey k = check(static_cast<const IceCheckBtreeConnectionRtp*>(other))->RtpKey();
    return compare_key(&k);
}
int IceCheckBtreeConnectionRtcp::compare_key(const void* key) const
{
    return IceConnectionKeyCompare(*(const IceConnectionKey*)key, check(this)->RtcpKey());
}
int IceCheckBtreeConnectionRtcp::compare(const btree* other) const
{
    IceConnectionKey k = check(static_cast<const IceCheckBtreeConnectionRtcp*>(other))->RtcpKey();
    return compare_key(&k);
}
int IceCheckBtreeConnectionRtpTcp::compare_key(const void* key) const
{
    return IceConnectionKeyCompare(*(const IceConnectionKey*)key, check(this)->RtpKey());
}
int IceCheckBtreeConnectionRtpTcp::compare(const btree* other) const
{
    IceConnectionKey k = check(static_cast<const IceCheckBtreeConnectionRtpTcp*>(other))->RtpKey();
    return compare_key(&k);
}

int IceCheckBtreePriority::compare(const btree* other) const
{
    const IceCheck* o = check(static_cast<const IceCheckBtreePriority*>(other));
    const IceCheck* m = check(this);
    // Higher values sort first, so that the walk from the first node goes down in priority.
    int c = compareValues(m->rtpPairPriority, o->rtpPairPriority);
    if (!c) c = compareValues(m->localRtpPriority, o->localRtpPriority);
    if (!c) c = compareValues(m->rtcpPairPriority, o->rtcpPairPriority);
    if (!c) c = compareValues(m->localRtcpPriority, o->localRtcpPriority);
    if (!c) c = compareValues(m->sequence, o->sequence);
    return c;
}

IceCheckComponent::~IceCheckComponent() { free(request); }

void IceCheckComponent::Keep(byte* buf, int len)
{
    free(request);
    request = buf;
    requestLen = buf ? len : 0;
}

IceCheck::IceCheck(const IceCandidateEntry* local, const IceCandidateEntry* remote, bool mdnsLoopback,
                   bool controlling, ISocket* rtpSocket, ISocket* rtcpSocket, bool viaTurn, u32 sequence,
                   IInstanceLog* log, u64 logFlag)
    : localAddr{}, localRtpPort(0), localRtcpPort(0), remoteAddr{}, remoteRtpPort(0), remoteRtcpPort(0),
      rtpPairPriority(0), rtcpPairPriority(0), localRtpPriority(0), localRtcpPriority(0), sequence(sequence),
      rtp(IceCheckState::Waiting, {"IceCheck", this, log, logFlag}),
      rtcpState(IceCheckState::Frozen, {"IceCheck", this, log, logFlag}), viaTurn(viaTurn), tcp(false),
      rtpSocket(rtpSocket), rtcpSocket(rtcpSocket)
{
    if (!local || !remote) return;
    memcpy(localAddr, local->addr, 16);
    localRtpPort = local->rtpPort;
    localRtcpPort = rtcpSocket ? local->rtcpPort : 0;
    if (mdnsLoopback) memcpy(remoteAddr, isIpv4(local->addr) ? ipv4Loopback : ipv6Loopback, 16);
    else memcpy(remoteAddr, remote->addr, 16);
    remoteRtpPort = remote->rtpPort;
    remoteRtcpPort = remote->rtcpPort;
    SetPriorities(local->rtpPriority, remote->rtpPriority, rtcpSocket ? local->rtcpPriority : 0,
                  rtcpSocket ? remote->rtcpPriority : 0, controlling);
}

IceCheck::~IceCheck() {}

u64 IceCheck::PairPriority(u32 local, u32 remote, bool controlling)
{
    u64 g = controlling ? local : remote;
    u64 d = controlling ? remote : local;
    u64 lo = g < d ? g : d;
    u64 hi = g < d ? d : g;
    return (lo << 32) + 2 * hi + (g > d ? 1 : 0);
}

void IceCheck::SetPriorities(u32 localRtp, u32 remoteRtp, u32 localRtcp, u32 remoteRtcp, bool controlling)
{
    localRtpPriority = localRtp;
    localRtcpPriority = localRtcp;
    rtpPairPriority = PairPriority(localRtp, remoteRtp, controlling);
    rtcpPairPriority = PairPriority(localRtcp, remoteRtcp, controlling);
}

// Connect: the check list from the two records, its indexes, and the paced rounds of checks.
#include <cstdlib>
#include <cstring>

#include "media/ice/ice.h"
#include "media/ice/ice_check.h"
#include "media/ice/ice_text.h"
#include "media/media_config.h"
#include "media/stun/stun.h"
#include "sdk/common/crypto/random.h"
#include "sdk/common/log/instance_log.h"

#define LOG(...) InstanceLogPrintf(log, ICE_LOG_FLAG, __VA_ARGS__)

namespace {

bool isIpv4(const byte* a) { return !memcmp(a, "\0\0\0\0\0\0\0\0\0\0\xff\xff", 12); }

bool paired(int local)
{
    switch (local) {
    case ICE_CANDIDATE_HOST:
    case ICE_CANDIDATE_RELAY:
    case ICE_CANDIDATE_HOST_TCP_PASSIVE:
    case ICE_CANDIDATE_HOST_TCP_ACTIVE:
    case ICE_CANDIDATE_HOST_TCP_SO:
    case ICE_CANDIDATE_RELAY_TCP_PASSIVE:
    case ICE_CANDIDATE_RELAY_TCP_ACTIVE:
    case ICE_CANDIDATE_RELAY_TCP_SO: return true;
    }
    return false;
}

bool relayed(int type)
{
    return type == ICE_CANDIDATE_RELAY || type == ICE_CANDIDATE_RELAY_TCP_PASSIVE ||
           type == ICE_CANDIDATE_RELAY_TCP_ACTIVE || type == ICE_CANDIDATE_RELAY_TCP_SO;
}

// The TCP types in groups of three: passive, active, simultaneous-open.
int tcpKind(int type) { return (type - ICE_CANDIDATE_HOST_TCP_PASSIVE) % 3; }

IceCheck* fromRtp(btree* n) { return static_cast<IceCheck*>(static_cast<IceCheckBtreeConnectionRtp*>(n)); }
IceCheck* fromRtcp(btree* n) { return static_cast<IceCheck*>(static_cast<IceCheckBtreeConnectionRtcp*>(n)); }
IceCheck* fromTcp(btree* n) { return static_cast<IceCheck*>(static_cast<IceCheckBtreeConnectionRtpTcp*>(n)); }
IceCheck* fromPriority(btree* n) { return static_cast<IceCheck*>(static_cast<IceCheckBtreePriority*>(n)); }

// The TCP index entry that a key matches, the discard port 9 matching any port.
IceCheck* findTcp(btree* root, const IceConnectionKey& key)
{
    IceConnectionKey low = {key.local, key.remote, 0, 0};
    btree* n = root ? btree::btree_find_next_or_equal(root, &low) : nullptr;
    while (n) {
        IceCheck* c = fromTcp(n);
        IceConnectionKey k = c->RtpKey();
        if (memcmp(k.local, key.local, 16) || memcmp(k.remote, key.remote, 16)) return nullptr;
        if (IceTcpKeyMatches(k, key)) return c;
        n = btree::btree_find_next(root, &k);
    }
    return nullptr;
}

} // namespace

bool Ice::pairable(const IceCandidateEntry& l, const IceCandidateEntry& r) const
{
    if (isIpv4(l.addr) != isIpv4(r.addr) && !r.mdns) return false;
    if (l.type < 4 || r.type < 4) return l.type < 4 && r.type < 4;
    if (r.type > ICE_CANDIDATE_RELAY_TCP_SO) return false;
    int lk = tcpKind(l.type), rk = tcpKind(r.type);
    return (lk == 0 && rk == 1) || (lk == 1 && rk == 0) || (lk == 2 && rk == 2);
}

void Ice::Connect(const IceCandidateRecord* peer, bool role, bool legacyIn)
{
    LOG("ICE(%p,%p)::Connect role=%s stun=%s candidates %d,%d state %d", this, peer,
        role ? "controlling" : "controlled", legacyIn ? "microsoft" : "standard", local.count, peer ? peer->count : 0,
        (int)state.Get());
    if (!peer || state.In(IceState::Constructed, IceState::Gathering)) return;
    IceCandidateRecord copy;
    if (!IceCandidateRecordBound(peer, &copy))
        LOG("ICE(%p)::Connect remote record out of bounds, cut to %d candidates", this, copy.count);
    if (copy.lite) {
        LOG("ICE(%p)::Peer is a lite implementation%s", this, role ? "" : ", set role to controlling");
        role = true;
    }
    iceTimerStop();
    deleteChecks();
    remote = copy;
    controlling = role;
    roleSwitched = false;
    tieBreaker = (u64)random_number() << 32 | (u64)random_number();
    legacy = legacyIn;
    memset(&selected, 0, sizeof(selected));
    generation++;
    buildPairs();
    state.Move(IceState::Checking);
    current = nullptr;
    nominated = nullptr;
    messages = 0;
    waited = false;
    nominationSent = false;
    prflxCount = 0;
    if (controlling) {
        iceTimerStart(0);
    } else {
        LOG("ICE(%p)::Wait 20ms on controlled side", this);
        iceTimerStart(20);
    }
    answerEarlyChecks();
}

void Ice::buildPairs()
{
    bool rtcp = rtcpComponent && !remote.rtcpMux;
    for (int i = 0; i < local.count; i++) {
        const IceCandidateEntry& l = local.candidates[i];
        if (!paired(l.type)) continue;
        for (int j = 0; j < remote.count; j++) {
            const IceCandidateEntry& r = remote.candidates[j];
            if (!pairable(l, r)) continue;
            if (!r.rtpPort) {
                LOG("ICE(%p)::Ignore invalid candidate pair (RTP port is 0)", this);
                continue;
            }
            bool turn = relayed(l.type);
            ISocket* rtpSocket = turn ? iceTurnRtpSocket() : iceRtpSocket();
            ISocket* rtcpSocket = !rtcp ? nullptr : turn ? iceTurnRtcpSocket() : iceRtcpSocket();
            IceCheck* c = new IceCheck(&l, &r, r.mdns, controlling, rtpSocket, rtcpSocket,
                                       l.type == ICE_CANDIDATE_RELAY, checkSequence--, log, ICE_LOG_FLAG);
            c->tcp = l.type >= ICE_CANDIDATE_HOST_TCP_PASSIVE;
            if (!addCheck(c)) delete c;
        }
    }
}

bool Ice::addCheck(IceCheck* c)
{
    IceConnectionKey key = c->RtpKey();
    IceCheck* same = findCheck(c->tcp, false, key.local, key.localPort, key.remote, key.remotePort);
    if (same) {
        if (c->rtpPairPriority <= same->rtpPairPriority) return false;
        removeCheck(same);
        delete same;
    }
    if (c->localRtcpPort) {
        IceConnectionKey rk = c->RtcpKey();
        if (rtcpIndex && btree::btree_find(rtcpIndex, &rk)) {
            LOG("ICE(%p)::Ignore invalid candidate pair (duplicate RTCP port)", this);
            return false;
        }
    }
    IceAddrText l(c->localAddr), r(c->remoteAddr);
    LOG("ICE(%p,check=%p)::addCheck%s %s:%d,%d -> %s:%d,%d", this, c, c->tcp ? " tcp" : "", l.text, c->localRtpPort,
        c->localRtcpPort, r.text, c->remoteRtpPort, c->remoteRtcpPort);
    indexCheck(c);
    return true;
}

void Ice::indexCheck(IceCheck* c)
{
    if (c->tcp) tcpIndex = btree::btree_put(tcpIndex, static_cast<IceCheckBtreeConnectionRtpTcp*>(c));
    else rtpIndex = btree::btree_put(rtpIndex, static_cast<IceCheckBtreeConnectionRtp*>(c));
    if (c->localRtcpPort) rtcpIndex = btree::btree_put(rtcpIndex, static_cast<IceCheckBtreeConnectionRtcp*>(c));
    priorityIndex = btree::btree_put(priorityIndex, static_cast<IceCheckBtreePriority*>(c));
}

void Ice::removeCheck(IceCheck* c)
{
    if (current == c) current = nextByPriority(c);
    if (nominated == c) nominated = nullptr;
    if (c->tcp) tcpIndex = btree::btree_get(tcpIndex, static_cast<IceCheckBtreeConnectionRtpTcp*>(c));
    else rtpIndex = btree::btree_get(rtpIndex, static_cast<IceCheckBtreeConnectionRtp*>(c));
    if (c->localRtcpPort) rtcpIndex = btree::btree_get(rtcpIndex, static_cast<IceCheckBtreeConnectionRtcp*>(c));
    priorityIndex = btree::btree_get(priorityIndex, static_cast<IceCheckBtreePriority*>(c));
}

void Ice::deleteChecks()
{
    while (priorityIndex) {
        IceCheck* c = fromPriority(btree::btree_first(priorityIndex));
        removeCheck(c);
        delete c;
    }
    while (prflx.first) delete prflx.first;
    current = nullptr;
    nominated = nullptr;
}

IceCheck* Ice::findCheck(bool tcp, bool rtcp, const byte localAddrIn[16], u16 localPort, const byte remoteAddr[16],
                         u16 remotePort)
{
    IceConnectionKey key = {localAddrIn, remoteAddr, localPort, remotePort};
    if (tcp) return findTcp(tcpIndex, key);
    btree* root = rtcp ? rtcpIndex : rtpIndex;
    btree* n = root ? btree::btree_find(root, &key) : nullptr;
    return !n ? nullptr : rtcp ? fromRtcp(n) : fromRtp(n);
}

IceCheck* Ice::firstByPriority() const
{
    return priorityIndex ? fromPriority(btree::btree_first(priorityIndex)) : nullptr;
}

IceCheck* Ice::nextByPriority(IceCheck* c) const
{
    btree* n = btree::btree_find_next(priorityIndex, static_cast<IceCheckBtreePriority*>(c));
    return n ? fromPriority(n) : nullptr;
}

void Ice::newRequest(IceCheck* c, bool rtcp, bool useCandidate)
{
    IceCheckComponent& k = c->Component(rtcp);
    StunNewTransactionId(k.transaction);
    int len = 0;
    byte* buf = StunBuildCheckRequest(k.transaction, local.usr, remote.usr, remote.pwd,
                                      rtcp ? c->localRtcpPriority : c->localRtpPriority, controlling, tieBreaker,
                                      useCandidate, legacy, &len);
    k.Keep(buf, len);
}

void Ice::send(IceCheck* c, bool rtcp)
{
    IceCheckComponent& k = c->Component(rtcp);
    ISocket* socket = rtcp ? c->rtcpSocket : c->rtpSocket;
    if (!k.request || !socket) return;
    iceSendto(socket, k.request, k.requestLen, c->remoteAddr, rtcp ? c->remoteRtcpPort : c->remoteRtpPort,
              c->viaTurn);
}

bool Ice::paceCheck(IceCheck* c)
{
    IceCheckComponent& rtp = c->rtp;
    IceCheckComponent& rtcp = c->rtcpState;
    if (rtp.state.Is(IceCheckState::Waiting)) {
        rtp.state.Move(IceCheckState::InProgress);
        messages++;
        LOG("ICE(%p,%p)::iceNextCheck RTP check turn=%d", this, c, c->viaTurn);
        newRequest(c, false, false);
        send(c, false);
        return true;
    }
    for (bool isRtcp : {false, true}) {
        IceCheckComponent& k = c->Component(isRtcp);
        if (!k.state.Is(IceCheckState::InProgress)) continue;
        if (k.retries > 99) {
            if (!isRtcp) rtcp.state.Move(IceCheckState::Failed);
            k.state.Move(IceCheckState::Failed);
            LOG("ICE(%p,%p)::iceNextCheck %s check failed", this, c, isRtcp ? "RTCP" : "RTP");
            return false;
        }
        messages++;
        k.retries++;
        LOG("ICE(%p,%p)::iceNextCheck Retry %s check turn=%d", this, c, isRtcp ? "RTCP" : "RTP", c->viaTurn);
        send(c, isRtcp);
        return true;
    }
    if (rtp.state.Is(IceCheckState::Nominating)) {
        if (rtp.retries > 99) {
            LOG("ICE(%p,%p)::iceNextCheck RTP check failed", this, c);
            return false;
        }
        messages++;
        rtp.retries++;
        LOG("ICE(%p,%p)::iceNextCheck Retry RTP nomination turn=%d", this, c, c->viaTurn);
        send(c, false);
        if (rtcp.state.Is(IceCheckState::Nominating)) {
            rtcp.retries++;
            LOG("ICE(%p,%p)::iceNextCheck Retry RTCP nomination turn=%d", this, c, c->viaTurn);
            send(c, true);
        }
        return true;
    }
    if (rtcp.state.Is(IceCheckState::Nominating)) {
        if (rtcp.retries > 99) {
            LOG("ICE(%p)::iceNextCheck RTP check failed", this);
            return false;
        }
        messages++;
        rtcp.retries++;
        LOG("ICE(%p)::iceNextCheck Retry RTCP nomination", this);
        send(c, true);
        return true;
    }
    return false;
}

void Ice::iceNextCheck()
{
    if (!current) current = firstByPriority();
    LOG("ICE(%p)::iceNextCheck check=%p state=%d", this, current, current ? (int)current->rtp.state.Get() : -1);
    while (current) {
        bool sent = paceCheck(current);
        // A sent request may have been answered inside iceSendto by a peer on the same thread.
        if (!state.Is(IceState::Checking)) return;
        IceCheck* next = nextByPriority(current);
        current = next;
        if (sent && next) {
            iceTimerStart(20);
            return;
        }
    }
    if (messages > 0) {
        iceTimerStart(messages < 5 ? 120 - 20 * messages : 20);
        messages = 0;
    } else if (controlling || waited) {
        LOG("ICE(%p)::iceNextCheck Abort", this);
        conclusion(false);
    } else {
        LOG("ICE(%p)::iceNextCheck No more checks, wait 2s", this);
        waited = true;
        iceTimerStart(stunSlow ? 3500 : 2000);
    }
}

void Ice::nominate(IceCheck* c, bool both)
{
    if (!iceClaimNomination() || nominationSent) return;
    nominationSent = true;
    c->rtp.state.Move(IceCheckState::Nominating);
    LOG("ICE(%p,%x)::iceStunRecv send RTP nomination", this, c->sequence);
    newRequest(c, false, true);
    send(c, false);
    if (both) {
        c->rtcpState.state.Move(IceCheckState::Nominating);
        LOG("ICE(%p,%x)::iceStunRecv send RTCP nomination", this, c->sequence);
        newRequest(c, true, true);
        send(c, true);
    }
}

// Gathering: host, server-reflexive and relayed candidates with their priorities.
#include <cstdlib>
#include <cstring>

#include "media/ice/ice.h"
#include "media/ice/ice_text.h"
#include "media/media_config.h"
#include "media/stun/stun.h"
#include "sdk/common/log/instance_log.h"

#define LOG(...) InstanceLogPrintf(log, ICE_LOG_FLAG, __VA_ARGS__)

namespace {

const byte zeroAddr[16] = {};

bool isNull(const byte* a) { return !memcmp(a, zeroAddr, 16); }

// Below 4 UDP, from 4 on TCP.
bool sameTransport(int a, int b) { return (a < 4) == (b < 4); }

bool complete(const IceCandidateEntry& e, bool rtcp) { return !isNull(e.addr) && e.rtpPort && (!rtcp || e.rtcpPort); }

} // namespace

void Ice::candidatePriorities(u32 typePreference, u32 pref, u32* rtp, u32* rtcp)
{
    *rtp = (typePreference << 24) + (pref << 8) + 255;
    *rtcp = rtcpComponent ? (typePreference << 24) + ((pref + 1) << 8) + 254 : 0;
    localPreference += 2;
}

void Ice::iceInitialize(bool withRtcp, const byte* fingerprint, int fingerprintLen)
{
    iceTimerStop();
    deleteChecks();
    freeStunRequests();
    memset(&local, 0, sizeof(local));
    if (fingerprint && fingerprintLen > 0) {
        local.fingerprintLen = (byte)(fingerprintLen < ICE_MAX_FINGERPRINT ? fingerprintLen : ICE_MAX_FINGERPRINT);
        memcpy(local.fingerprint, fingerprint, local.fingerprintLen);
    }
    memset(&remote, 0, sizeof(remote));
    earlyChecks.clear();
    memset(srflx, 0, sizeof(srflx));
    legacy = false;
    memset(&selected, 0, sizeof(selected));
    rtcpComponent = withRtcp;
    generation++;
    state.Move(IceState::Gathering);
    localPreference = 0;
    hostDone = srflxDone = relayDone = false;

    ISocket* rtp = iceRtpSocket();
    ISocket* rtcp = iceRtcpSocket();
    if (!rtp || (rtcpComponent && !rtcp)) {
        LOG("ICE(%p)::iceInitialize %d,%d,%d,%d %d,%d", this, rtp != nullptr, rtcp != nullptr, rtcpComponent,
            turnOnly, localRtpPort, localRtcpPort);
        finishHost();
        finishSrflx(nullptr, nullptr);
        GatheringRelayFinished(zeroAddr, 0, 0, 0, zeroAddr, 0, zeroAddr, 0, 0);
        return;
    }
    if (turnOnly) {
        LOG("ICE(%p)::iceInitialize turnOnly", this);
        finishHost();
        finishSrflx(nullptr, nullptr);
        return;
    }
    if (iceNoHost) {
        finishHost();
    } else {
        auto name = [](const char* t) { return t ? t : "0.0.0.0"; };
        LOG("ICE(%p,%d)::iceInitialize LOCAL(%s:%d,%d) STUN1(%s:%d, (%s:%d) STUN2(%s:%d, %s:%d)", this, rtcpComponent,
            name(localAddrText), localRtpPort, localRtcpPort, name(stun[0].name), stun[0].port, name(stun[1].name),
            stun[1].port, name(stun[2].name), stun[2].port, name(stun[3].name), stun[3].port);
        if (localAddrText && *localAddrText) addHost(ICE_CANDIDATE_HOST, localAddr, true);
    }
    bool any = false;
    for (int i = 0; i < ICE_STUN_SERVERS; i++) {
        if (!stun[i].port) continue;
        any = true;
        for (int c = 0; c < (rtcpComponent ? 2 : 1); c++) {
            StunSlot& s = stunSlots[i][c];
            StunNewTransactionId(s.transaction);
            s.request = StunBuildBindingRequest(s.transaction, &s.len);
        }
    }
    if (!any) {
        finishSrflx(nullptr, nullptr);
        return;
    }
    sendStunRequests();
    iceTimerStart(100);
}

void Ice::sendStunRequests()
{
    for (int i = 0; i < ICE_STUN_SERVERS; i++) {
        if (!stun[i].port) continue;
        for (int c = 0; c < 2; c++) {
            StunSlot& s = stunSlots[i][c];
            if (s.request)
                iceSendto(c ? iceRtcpSocket() : iceRtpSocket(), s.request, s.len, stun[i].addr, (u16)stun[i].port,
                          false);
        }
    }
}

void Ice::freeStunRequests()
{
    for (auto& entry : stunSlots)
        for (StunSlot& s : entry) {
            free(s.request);
            s.request = nullptr;
            s.len = 0;
        }
    stunRequestCount = 0;
}

void Ice::addHost(int type, const byte addr[16], bool registration)
{
    bool ipv4 = !memcmp(addr, "\0\0\0\0\0\0\0\0\0\0\xff\xff", 12);
    u32 rtp, rtcp;
    candidatePriorities(126, registration ? (ipv4 ? 65000 : 35000) + localPreference : 60000 + localPreference, &rtp,
                        &rtcp);
    u16 rtcpPort = rtcpComponent ? localRtcpPort : 0;
    addCandidate(type, addr, localRtpPort, rtcpPort, zeroAddr, 0, 0, rtp, rtcp);
    if (!registration) iceAddCandidate(type, addr, localRtpPort, rtcpPort, zeroAddr, 0, 0, rtp, rtcp);
}

void Ice::iceHostAddr(const byte addr[16], int type)
{
    IceAddrText a(addr);
    LOG("ICE(%p)::iceHostAddr %s type %u", this, a.text, type);
    if (!state.Is(IceState::Gathering) || hostDone) return;
    LOG("ICE(%p)::Found HOST address %s (interface) type %u", this, a.text, type);
    addHost(type, addr, false);
    finishHost();
}

void Ice::addCandidate(int type, const byte addr[16], u16 rtpPort, u16 rtcpPort, const byte relatedAddr[16],
                       u16 relatedRtpPort, u16 relatedRtcpPort, u32 rtpPriority, u32 rtcpPriority)
{
    IceCandidateEntry* e = nullptr;
    if (type != ICE_CANDIDATE_RELAY) {
        for (int i = 0; i < local.count && !e; i++) {
            IceCandidateEntry& x = local.candidates[i];
            if (x.type != ICE_CANDIDATE_RELAY && sameTransport(x.type, type) && !memcmp(x.addr, addr, 16)) e = &x;
        }
    }
    if (e) {
        if (e->rtpPriority >= rtpPriority) return;
        IceAddrText a(addr);
        LOG("ICE()::addCandidate existing %u %s:%d,%d %d,%d", type, a.text, rtpPort, rtcpPort, relatedRtpPort,
            relatedRtcpPort);
    } else {
        if (local.count >= ICE_MAX_CANDIDATES) return;
        e = &local.candidates[local.count++];
    }
    memset(e, 0, sizeof(*e));
    memcpy(e->addr, addr, 16);
    e->rtpPort = rtpPort;
    e->rtcpPort = rtcpPort;
    e->type = (byte)type;
    memcpy(e->relatedAddr, relatedAddr, 16);
    e->relatedRtpPort = relatedRtpPort;
    e->relatedRtcpPort = relatedRtcpPort;
    e->rtpPriority = rtpPriority;
    e->rtcpPriority = rtcpPriority;
}

void Ice::finishHost()
{
    if (hostDone) return;
    hostDone = true;
    LOG("ICE(%p)::Gathering HOST candidates finished", this);
    initialized();
}

void Ice::stunResponse(ISocket* socket, byte* packet, int len)
{
    int c = socket == iceRtpSocket() ? 0 : socket == iceRtcpSocket() && rtcpComponent ? 1 : -1;
    if (c < 0) {
        LOG("ICE(%p)::iceStunRecv Unexpected message", this);
        return;
    }
    for (int i = 0; i < ICE_STUN_SERVERS; i++) {
        StunSlot& s = stunSlots[i][c];
        IceCandidateEntry& r = srflx[i];
        if (!s.request || (c ? r.rtcpPort : r.rtpPort)) continue;
        byte addr[16];
        u16 port;
        if (!IceStun::readResponse(packet, len, nullptr, s.transaction, addr, &port, true)) continue;
        if (c) {
            r.rtcpPort = port;
            r.relatedRtcpPort = localRtcpPort;
        } else {
            memcpy(r.addr, addr, 16);
            r.rtpPort = port;
            memcpy(r.relatedAddr, localAddr, 16);
            r.relatedRtpPort = localRtpPort;
        }
        break;
    }
    // Each group of two servers (1 and 2, 3 and 4) answers with its first complete entry.
    for (int g = 0; g < ICE_STUN_SERVERS; g += 2) {
        bool done = complete(srflx[g], rtcpComponent) || complete(srflx[g + 1], rtcpComponent);
        if (!done && (stun[g].port || stun[g + 1].port)) return;
    }
    settleSrflx();
}

void Ice::settleSrflx()
{
    const IceCandidateEntry* result[2] = {};
    for (int g = 0; g < ICE_STUN_SERVERS; g += 2) {
        int used = complete(srflx[g], rtcpComponent) ? g : complete(srflx[g + 1], rtcpComponent) ? g + 1 : -1;
        for (int i = g; i < g + 2; i++) {
            bool keepRtp = i == used && srflx[i].rtpPort;
            bool keepRtcp = i == used && srflx[i].rtcpPort;
            if (!keepRtp) {
                free(stunSlots[i][0].request);
                stunSlots[i][0].request = nullptr;
            }
            if (!keepRtcp) {
                free(stunSlots[i][1].request);
                stunSlots[i][1].request = nullptr;
            }
        }
        if (used >= 0) result[g / 2] = &srflx[used];
    }
    finishSrflx(result[0], result[1]);
}

void Ice::finishSrflx(const IceCandidateEntry* a, const IceCandidateEntry* b)
{
    if (srflxDone) return;
    srflxDone = true;
    iceTimerStop();
    if (a && !isNull(a->addr)) foundSrflx(a);
    if (b && !isNull(b->addr)) foundSrflx(b);
    LOG("ICE(%p)::Gathering SRFLX candidates finished", this);
    initialized();
}

void Ice::foundSrflx(const IceCandidateEntry* r)
{
    IceAddrText a(r->addr);
    LOG("ICE(%p)::Found SRFLX address %s (interface)", this, a.text);
    u32 rtp, rtcp;
    candidatePriorities(100, 60000 + localPreference, &rtp, &rtcp);
    u16 rtcpPort = rtcpComponent ? r->rtcpPort : 0;
    u16 baseRtcp = rtcpComponent ? localRtcpPort : 0;
    if (iceAddCandidate(ICE_CANDIDATE_SRFLX, localAddr, localRtpPort, baseRtcp, r->addr, r->rtpPort, rtcpPort, rtp,
                        rtcp))
        addCandidate(ICE_CANDIDATE_SRFLX, r->addr, r->rtpPort, rtcpPort, localAddr, localRtpPort, baseRtcp, rtp, rtcp);
}

void Ice::iceAbortStun()
{
    LOG("ICE(%p)::iceAbortStun %d,%d,%d", this, hostDone, srflxDone, relayDone);
    if (state.Is(IceState::Gathering)) finishSrflx(nullptr, nullptr);
}

void Ice::GatheringRelayFinished(const byte localAddrIn[16], u16 lRtpPort, u16 lRtcpPort, u16 relayRtpPort,
                                 const byte relayAddr[16], u16 relayRtcpPort, const byte mappedAddr[16],
                                 u16 mappedRtpPort, u16 mappedRtcpPort)
{
    if (!state.Is(IceState::Gathering) || relayDone) return;
    relayDone = true;
    if (!isNull(localAddrIn)) {
        IceAddrText a(relayAddr);
        LOG("ICE(%p)::Found RELAY address %s:%d,%d", this, a.text, relayRtpPort, relayRtcpPort);
        u32 rtp, rtcp;
        candidatePriorities(0, 65000 + localPreference, &rtp, &rtcp);
        u16 lRtcp = rtcpComponent ? lRtcpPort : 0;
        u16 rRtcp = rtcpComponent ? relayRtcpPort : 0;
        if (iceAddCandidate(ICE_CANDIDATE_RELAY, localAddrIn, lRtpPort, lRtcp, relayAddr, relayRtpPort, rRtcp, rtp,
                            rtcp))
            addCandidate(ICE_CANDIDATE_RELAY, relayAddr, relayRtpPort, rRtcp, localAddrIn, lRtpPort, lRtcp, rtp, rtcp);
    }
    LOG("ICE(%p)::Gathering RELAY candidates finished", this);
    initialized();
}

void Ice::initialized()
{
    if (!state.Is(IceState::Gathering) || !hostDone || !srflxDone || !relayDone) return;
    state.Move(IceState::Gathered);
    stunTimeoutPending();
    local.rtcpMux = 1;
    IceAddrText a(localAddr);
    LOG("ICE(%p)::Initialized local candidates %sRTP(%s:%d) RTCP(%s:%d)", this, "", a.text, localRtpPort, a.text,
        rtcpComponent ? localRtcpPort : 0);
    post(postInitialized);
}

void Ice::stunTimeoutPending()
{
    for (auto& entry : stunSlots)
        for (StunSlot& s : entry)
            if (s.request) {
                iceTimerStart(10000);
                return;
            }
}

void Ice::iceTimeout()
{
    switch (state.Get()) {
    case IceState::Gathering:
        if (srflxDone) return;
        if (stunRequestCount < (stunSlow ? 18 : 3)) {
            sendStunRequests();
            iceTimerStart(100);
            stunRequestCount++;
        } else {
            settleSrflx();
        }
        return;
    case IceState::Checking:
        iceNextCheck();
        return;
    case IceState::Gathered:
    case IceState::Concluded:
        sendStunRequests();
        iceTimerStart(25000);
        return;
    default:
        return;
    }
}

// Received Binding messages: the answers to our checks, the peer's checks, role conflicts and
// peer-reflexive pairs.
#include <cstdlib>
#include <cstring>

#include "media/ice/ice.h"
#include "media/ice/ice_check.h"
#include "media/ice/ice_text.h"
#include "media/stun/stun.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/wire/byte_reader.h"

#define LOG(...) InstanceLogPrintf(log, ICE_LOG_FLAG, __VA_ARGS__)

namespace {

bool isIpv4(const byte* a) { return !memcmp(a, "\0\0\0\0\0\0\0\0\0\0\xff\xff", 12); }

bool in(const IceCheckComponent& k, IceCheckState s) { return k.state.Is(s); }

// The component is valid and the peer nominated it.
bool validNominated(const IceCheckComponent& k) { return k.state.Is(IceCheckState::Valid) && k.nominated; }

} // namespace

bool Ice::iceStunRecv(ISocket* socket, const byte remoteAddr[16], u16 remotePort, u16 localPort,
                      const byte localAddrIn[16], byte* packet, int len, u16 turnChannel)
{
    if (!StunIsBindingMessage(packet, len)) return false;
    u16 type = 0;
    ByteReader(packet, (size_t)len).Read16(&type);
    {
        IceAddrText l(localAddrIn), r(remoteAddr);
        LOG("ICE(%p, %s) iceStunRecv STUN %s:%d <- %s:%d state %d turnCh = 0x%x", this, StunMessageClassName(packet),
            l.text, localPort, r.text, remotePort, (int)state.Get(), turnChannel);
    }
    bool rtcp = socket && (socket == iceRtcpSocket() || (socket == iceTurnRtcpSocket() && socket != iceTurnRtpSocket()));
    bool tcp = socket && socket == iceTcpSocket();
    bool viaTurn = turnChannel != 0;

    if (state.Is(IceState::Gathering) && !srflxDone) {
        if (type == STUN_BINDING_RESPONSE) stunResponse(socket, packet, len);
        return true;
    }
    if (!state.Is(IceState::Checking)) {
        if (type == STUN_BINDING_REQUEST &&
            !keptForConnect(socket, remoteAddr, remotePort, localPort, localAddrIn, packet, len, turnChannel))
            recvRequestOther(socket, rtcp, viaTurn, remoteAddr, remotePort, localPort, localAddrIn, packet, len);
        return true;
    }
    if (type == STUN_BINDING_REQUEST) {
        recvRequest(socket, tcp, rtcp, viaTurn, remoteAddr, remotePort, localPort, localAddrIn, packet, len);
        return true;
    }
    IceCheck* check = findCheck(tcp, rtcp, localAddrIn, localPort, remoteAddr, remotePort);
    if (type == STUN_BINDING_ERROR) {
        if (check) recvErrorResponse(check, rtcp, packet, len);
        return true;
    }
    recvSuccessResponse(check, rtcp, viaTurn, packet, len, remoteAddr, remotePort, localAddrIn, localPort);
    return true;
}

void Ice::recvErrorResponse(IceCheck* check, bool rtcp, byte* packet, int len)
{
    int code = 0;
    if (!StunReadErrorResponse(packet, len, check->Component(rtcp).transaction, remote.pwd, &code, true)) {
        LOG("ICE(%p)::iceStunRecv Unauthenticated error response", this);
        return;
    }
    if (code == STUN_ERROR_ROLE_CONFLICT && !roleSwitched) {
        LOG("ICE(%p)::iceStunRecv Role conflict indicated, try switch to %s", this,
            controlling ? "controlled" : "controlling");
        iceSwitchRole();
        return;
    }
    LOG("ICE(%p)::iceStunRecv Error code(%u), phrase(%s)%s", this, code, StunErrorText(code),
        code == STUN_ERROR_UNAUTHORIZED ? " (remote endpoint might not be ready)" : "");
}

void Ice::recvSuccessResponse(IceCheck* check, bool rtcp, bool viaTurn, byte* packet, int len,
                              const byte* remoteAddr, u16 remotePort, const byte* localAddrIn, u16 localPort)
{
    LOG("ICE(%p,%x)::iceStunRecv BINDING_RESPONSE %p rtcp %d", this, check ? check->sequence : 0, check, rtcp);
    IceAddrText l(localAddrIn), r(remoteAddr);
    if (!check) {
        LOG("ICE(%p)::iceStunRecv Unexpected %s binding response (%s:%u <- %s:%u)", this, rtcp ? "RTCP" : "RTP",
            l.text, localPort, r.text, remotePort);
        return;
    }
    byte mapped[16];
    u16 mappedPort;
    if (!IceStun::readResponse(packet, len, remote.pwd, check->Component(rtcp).transaction, mapped, &mappedPort,
                               legacy)) {
        LOG("ICE(%p)::iceStunRecv Failed parsing %s binding response (%s:%u <- %s:%u)", this, rtcp ? "RTCP" : "RTP",
            l.text, localPort, r.text, remotePort);
        return;
    }
    IceCheckComponent& ra = check->rtp;
    IceCheckComponent& rc = check->rtcpState;
    bool oneComponent = !rtcpComponent || !check->localRtcpPort;
    u32 id = check->sequence;
    if (!controlling) {
        if (rtcp) {
            if (in(rc, IceCheckState::InProgress)) {
                rc.state.Move(IceCheckState::Valid);
                LOG("ICE(%p,%x)::iceStunRecv RTCP valid", this, id);
            }
        } else if (in(ra, IceCheckState::InProgress)) {
            if (oneComponent) {
                ra.state.Move(IceCheckState::Valid);
                rc.state.Move(IceCheckState::Valid);
                LOG("ICE(%p,%x)::iceStunRecv RTP valid (%d,%d)", this, id, rtcpComponent, check->localRtcpPort);
            } else {
                ra.state.Move(IceCheckState::Valid);
                LOG("ICE(%p,%x)::iceStunRecv RTP valid RTCP state", this, id);
                if (in(rc, IceCheckState::Frozen)) {
                    rc.state.Move(IceCheckState::InProgress);
                    newRequest(check, true, false);
                    send(check, true);
                }
            }
        }
        if (validNominated(ra) && (!rtcpComponent || validNominated(rc))) conclusion(viaTurn);
        return;
    }
    if (!rtcp) {
        if (in(ra, IceCheckState::Nominating)) {
            ra.state.Move(IceCheckState::Nominated);
            LOG("ICE(%p,%x)::iceStunRecv RTP nominated response", this, id);
            if (in(rc, IceCheckState::Nominated) || oneComponent) {
                rc.state.Move(IceCheckState::Nominated);
                conclusion(viaTurn);
            }
        } else if (in(ra, IceCheckState::InProgress)) {
            ra.state.Move(IceCheckState::Succeeded);
            LOG("ICE(%p,%x)::iceStunRecv RTP checked", this, id);
            if (oneComponent) {
                nominate(check, false);
            } else if (in(rc, IceCheckState::Frozen)) {
                rc.state.Move(IceCheckState::InProgress);
                newRequest(check, true, false);
                send(check, true);
            }
        }
        return;
    }
    if (in(rc, IceCheckState::Nominating)) {
        rc.state.Move(IceCheckState::Nominated);
        LOG("ICE(%p,%x)::iceStunRecv RTCP nominated", this, id);
        if (in(ra, IceCheckState::Nominated)) conclusion(viaTurn);
    } else if (in(rc, IceCheckState::InProgress)) {
        rc.state.Move(IceCheckState::Succeeded);
        LOG("ICE(%p,%x)::iceStunRecv RTCP checked", this, id);
        if (in(ra, IceCheckState::Succeeded)) nominate(check, true);
    }
}

void Ice::recvRequest(ISocket* socket, bool tcp, bool rtcp, bool viaTurn, const byte remoteAddr[16], u16 remotePort,
                      u16 localPort, const byte localAddrIn[16], byte* packet, int len)
{
    StunRequest req;
    int result = StunParseRequest(packet, len, local.usr, remote.usr, local.pwd, true, &req);
    if (req.hasVersion && (req.version == 1 || req.version == 2) && !legacy) {
        iceSwitchToStunDraft2();
        return;
    }
    bool peerControlling = req.peerControlling || req.useCandidate;
    if (refused(result, req, false, socket, viaTurn, remoteAddr, remotePort)) return;
    if ((req.hasRole || req.useCandidate) &&
        roleConflict(socket, viaTurn, remoteAddr, remotePort, req.transaction, peerControlling, req.tieBreaker))
        return;
    IceCheck* check = findCheck(tcp, rtcp, localAddrIn, localPort, remoteAddr, remotePort);
    if (!check) {
        IceAddrText l(localAddrIn), r(remoteAddr);
        LOG("ICE(%p,%p)::iceStunRecv Receive %s check for unexpected addresses (%s:%u <- %s:%u) turnOnly=%d noHost=%d",
            this, socket, rtcp ? "RTCP" : "RTP", l.text, localPort, r.text, remotePort, turnOnly, iceNoHost);
        if (turnOnly || iceNoHost) return;
        answerSuccess(socket, viaTurn, req.transaction, remoteAddr, remotePort);
        learnPeerReflexive(socket, tcp, rtcp, viaTurn, remoteAddr, remotePort, localPort, localAddrIn, req.priority,
                           !controlling && req.useCandidate);
        return;
    }
    LOG("ICE(%p)::iceStunRecv check=%p==%p iceControlling=%d nominated=%d state=%d", this, check, nominated,
        controlling, req.useCandidate, (int)check->rtp.state.Get());
    if (controlling || !req.useCandidate) {
        answerSuccess(socket, viaTurn, req.transaction, remoteAddr, remotePort);
        if (!controlling) return;
        IceCheckComponent& k = check->Component(rtcp);
        if (in(k, IceCheckState::Nominating)) {
            LOG("ICE(%p)::iceStunRecv %s send triggered nomination", this, rtcp ? "RTCP" : "RTP");
            send(check, rtcp);
        }
        return;
    }
    // Every check is answered, or the peer waits for its retransmission (RFC 8445 7.3.1.1). The
    // first pair the peer nominates is taken whether or not our own check on it has succeeded
    // yet (a peer nominating with its first checks, or a role switch that restarted ours): it
    // concludes once that check succeeds (RFC 8445 7.3.1.5).
    answerSuccess(socket, viaTurn, req.transaction, remoteAddr, remotePort);
    if (!nominated) nominated = check;
    if (nominated == check) {
        if (!rtcp) {
            check->rtp.nominated = true;
            LOG("ICE(%p,%u)::iceStunRecv RTP nominated", this, check->sequence);
            if (!check->localRtcpPort) {
                check->rtcpState.nominated = true;
                check->rtcpState.state.Move(IceCheckState::Valid);
                LOG("ICE(%p)::iceStunRecv RTCP implicitly nominated", this);
            }
        } else {
            check->rtcpState.nominated = true;
            LOG("ICE(%p,%u)::iceStunRecv RTCP nominated", this, check->sequence);
        }
    } else {
        LOG("ICE(%p)::iceStunRecv %s ", this, rtcp ? "RTCP nomination ignored" : "RTP nomination ignored");
    }
    triggeredChecks(check, viaTurn);
}

void Ice::triggeredChecks(IceCheck* check, bool viaTurn)
{
    for (bool rtcp : {false, true}) {
        IceCheckComponent& k = check->Component(rtcp);
        if (rtcp && (!rtcpComponent || !check->localRtcpPort)) continue;
        if (in(k, IceCheckState::Frozen) || in(k, IceCheckState::Failed)) {
            k.state.Move(IceCheckState::InProgress);
            k.retries = 0;
            newRequest(check, rtcp, false);
        }
    }
    for (bool rtcp : {false, true}) {
        if (!in(check->Component(rtcp), IceCheckState::InProgress)) continue;
        LOG("ICE(%p)::iceStunRecv %s send triggered request", this, rtcp ? "RTCP" : "RTP");
        send(check, rtcp);
    }
    if (validNominated(check->rtp) && (!rtcpComponent || validNominated(check->rtcpState))) conclusion(viaTurn);
}

bool Ice::roleConflict(ISocket* socket, bool viaTurn, const byte remoteAddr[16], u16 remotePort,
                       const byte transaction[16], bool peerControlling, u64 peerTieBreaker)
{
    if (peerControlling != controlling) return false;
    bool keep = controlling ? tieBreaker >= peerTieBreaker : tieBreaker < peerTieBreaker;
    if (keep) {
        LOG("ICE(%p)::iceStunRecv Role conflict detected, indicate and stay %s", this,
            controlling ? "controlling" : "controlled");
        answerError(socket, viaTurn, transaction, STUN_ERROR_ROLE_CONFLICT, true, remoteAddr, remotePort);
        return true;
    }
    if (!roleSwitched) {
        LOG("ICE(%p)::iceStunRecv Role conflict detected, try switch to %s", this,
            controlling ? "controlled" : "controlling");
        iceSwitchRole();
    }
    return false;
}

void Ice::recvRequestOther(ISocket* socket, bool rtcp, bool viaTurn, const byte remoteAddr[16], u16 remotePort,
                           u16 localPort, const byte localAddrIn[16], byte* packet, int len)
{
    StunRequest req;
    // A peer may check as soon as it has our description, before we have its own (RFC 8445 7.3):
    // its part of the user name is taken on trust until then; the integrity still has to match.
    const char* peerUser = *remote.usr ? remote.usr : nullptr;
    int result = StunParseRequest(packet, len, local.usr, peerUser, local.pwd, true, &req);
    bool peerControlling = req.peerControlling || req.useCandidate;
    if (refused(result, req, true, socket, viaTurn, remoteAddr, remotePort)) return;
    bool onSelected = state.Is(IceState::Concluded) && !memcmp(selected.localAddr, localAddrIn, 16) &&
                      !memcmp(selected.remoteAddr, remoteAddr, 16) &&
                      (rtcp ? selected.remoteRtcpPort == remotePort && selected.localRtcpPort == localPort
                            : selected.remoteRtpPort == remotePort && selected.localRtpPort == localPort);
    if (req.useCandidate && !onSelected && !followNomination(socket, rtcp, viaTurn, remoteAddr, remotePort, localPort,
                                                             localAddrIn))
        return;
    if ((req.hasRole || req.useCandidate) && peerControlling == controlling)
        answerError(socket, viaTurn, req.transaction, STUN_ERROR_ROLE_CONFLICT, true, remoteAddr, remotePort);
    else
        answerSuccess(socket, viaTurn, req.transaction, remoteAddr, remotePort);
}

// A controlling peer may nominate again after we concluded: one that nominates every pair until
// it has chosen (as browsers do), or one that moves to a better pair. It sends on the pair it
// nominated last, and DTLS and media would meet nobody on ours: the controlled agent follows it,
// on the same local candidate and while the pair needs no RTCP port of its own.
bool Ice::followNomination(ISocket* socket, bool rtcp, bool viaTurn, const byte remoteAddr[16], u16 remotePort,
                           u16 localPort, const byte localAddrIn[16])
{
    bool sameLocal = !memcmp(selected.localAddr, localAddrIn, 16) && selected.localRtpPort == localPort;
    bool oneComponent = !rtcpComponent || remote.rtcpMux;
    if (controlling || !state.Is(IceState::Concluded) || !selected.remoteRtpPort || rtcp || !oneComponent ||
        !sameLocal || viaTurn != selected.viaTurn || (socket && socket == iceTcpSocket()))
        return false;
    IceAddrText from(selected.remoteAddr), to(remoteAddr);
    LOG("ICE(%p)::iceStunRecv nomination moves the pair from %s:%u to %s:%u", this, from.text, selected.remoteRtpPort,
        to.text, remotePort);
    memcpy(selected.remoteAddr, remoteAddr, 16);
    selected.remoteRtpPort = remotePort;
    selected.remoteRtcpPort = remotePort;
    post(postMoved);
    return true;
}

bool Ice::refused(int result, const StunRequest& req, bool keyed401, ISocket* socket, bool viaTurn,
                  const byte remoteAddr[16], u16 remotePort)
{
    if (result == STUN_ERROR_UNAUTHORIZED)
        answerError(socket, viaTurn, req.transaction, result, keyed401, remoteAddr, remotePort);
    else if (result == STUN_ERROR_UNKNOWN_ATTRIBUTE)
        answerError(socket, viaTurn, req.transaction, result, true, remoteAddr, remotePort, req.unknown,
                    req.unknownCount);
    return result != 0;
}

void Ice::answerSuccess(ISocket* socket, bool viaTurn, const byte transaction[16], const byte remoteAddr[16],
                        u16 remotePort)
{
    int len = 0;
    // The legacy peer expects its own USERNAME repeated.
    byte* buf = StunBuildCheckResponse(transaction, local.pwd, remoteAddr, remotePort, legacy,
                                       legacy ? remote.usr : nullptr, legacy ? local.usr : nullptr, &len);
    if (buf) iceSendto(socket, buf, len, remoteAddr, remotePort, viaTurn);
    free(buf);
}

void Ice::answerError(ISocket* socket, bool viaTurn, const byte transaction[16], int code, bool integrity,
                      const byte remoteAddr[16], u16 remotePort, const u16* unknown, int unknownCount)
{
    int len = 0;
    const char* password = integrity ? local.pwd : nullptr;
    byte* buf = unknown ? StunBuildUnknownAttributesResponse(transaction, unknown, unknownCount, password, false, &len)
                        : StunBuildErrorResponse(transaction, code, password, false, &len);
    if (buf) iceSendto(socket, buf, len, remoteAddr, remotePort, viaTurn);
    free(buf);
}

void Ice::learnPeerReflexive(ISocket* socket, bool tcp, bool rtcp, bool viaTurn, const byte remoteAddr[16],
                             u16 remotePort, u16 localPort, const byte localAddrIn[16], u32 peerPriority,
                             bool nominatedByPeer)
{
    IceCheck* c = prflx.first;
    while (c && (memcmp(c->localAddr, localAddrIn, 16) || memcmp(c->remoteAddr, remoteAddr, 16))) c = c->next;
    bool ipv4 = isIpv4(remoteAddr);
    if (!c) {
        if (prflxCount >= ICE_MAX_PRFLX) return;
        prflxCount++;
        ISocket* rtpSocket = viaTurn ? iceTurnRtpSocket() : ipv4 ? iceRtpSocket() : iceMediaRtpSocket();
        ISocket* rtcpSocket = !rtcpComponent ? nullptr
                              : viaTurn      ? iceTurnRtcpSocket()
                              : ipv4         ? iceRtcpSocket()
                                             : iceMediaRtcpSocket();
        c = new IceCheck(nullptr, nullptr, false, controlling, rtpSocket, rtcpSocket, viaTurn, checkSequence--, log,
                         ICE_LOG_FLAG);
        c->tcp = tcp;
        prflx.push_back(c);
    }
    memcpy(c->localAddr, localAddrIn, 16);
    memcpy(c->remoteAddr, remoteAddr, 16);
    u32 priority = rtcp ? (ipv4 ? 0x6EEA60FE : 0x6E2710FE) : (ipv4 ? 0x6EEA60FF : 0x6E2710FF);
    if (rtcp) {
        c->localRtcpPort = localPort;
        c->remoteRtcpPort = remotePort;
        c->localRtcpPriority = priority;
        c->rtcpPairPriority = IceCheck::PairPriority(priority, peerPriority, controlling);
    } else {
        c->localRtpPort = localPort;
        c->remoteRtpPort = remotePort;
        c->localRtpPriority = priority;
        c->rtpPairPriority = IceCheck::PairPriority(priority, peerPriority, controlling);
    }
    if (nominatedByPeer) c->Component(rtcp).nominated = true;
    // An agent without an RTCP component waits for no RTCP check (a data-only session).
    if (!c->remoteRtpPort || (rtcpComponent && !remote.rtcpMux && !c->remoteRtcpPort)) return;
    c->vstd::listElement<IceCheck>::remove();
    // The keys were free when the requests came; another learned pair may have taken one since.
    IceConnectionKey k = c->RtpKey();
    IceConnectionKey rk = c->RtcpKey();
    if (findCheck(c->tcp, false, k.local, k.localPort, k.remote, k.remotePort) ||
        (c->localRtcpPort && findCheck(false, true, rk.local, rk.localPort, rk.remote, rk.remotePort))) {
        delete c;
        return;
    }
    c->rtp.state.Move(IceCheckState::InProgress);
    newRequest(c, false, false);
    indexCheck(c);
    LOG("ICE(%p,%x)::iceStunRecv RTP send request to PRFLX", this, c->sequence);
    send(c, false);
}

// A peer may check as soon as it has our description, before Connect gives us its own and our
// role (RFC 8445 7.3). Its nomination can then be neither taken nor refused, and left
// unanswered it would wait for the peer's retransmission: it is kept, a few at most, and
// answered at Connect.
bool Ice::awaitingPeer() const
{
    return state.In(IceState::Gathering, IceState::Gathered) && !*remote.usr;
}

bool Ice::keptForConnect(ISocket* socket, const byte remoteAddr[16], u16 remotePort, u16 localPort,
                         const byte localAddrIn[16], const byte* packet, int len, u16 turnChannel)
{
    if (!awaitingPeer() || earlyChecks.size() >= earlyCheckLimit) return false;
    StunRequest req;
    if (StunParseRequest(packet, len, local.usr, nullptr, local.pwd, true, &req) != 0 || !req.useCandidate)
        return false;
    EarlyCheck e{socket, {}, {}, remotePort, localPort, turnChannel, std::vector<byte>(packet, packet + len)};
    memcpy(e.remoteAddr, remoteAddr, 16);
    memcpy(e.localAddr, localAddrIn, 16);
    earlyChecks.push_back(std::move(e));
    LOG("ICE(%p)::iceStunRecv nomination before Connect kept (%d)", this, (int)earlyChecks.size());
    return true;
}

void Ice::answerEarlyChecks()
{
    // Taken first: a role switch among them runs Connect again.
    std::vector<EarlyCheck> early;
    early.swap(earlyChecks);
    for (EarlyCheck& e : early)
        iceStunRecv(e.socket, e.remoteAddr, e.remotePort, e.localPort, e.localAddr, e.packet.data(),
                    (int)e.packet.size(), e.turnChannel);
}

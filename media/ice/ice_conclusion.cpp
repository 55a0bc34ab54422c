// The verdict, the abort and the reruns of Connect for a role or STUN-variant switch.
#include <cstring>

#include "media/ice/ice.h"
#include "media/ice/ice_check.h"
#include "media/ice/ice_text.h"
#include "sdk/common/log/instance_log.h"

#define LOG(...) InstanceLogPrintf(log, ICE_LOG_FLAG, __VA_ARGS__)

void Ice::conclusion(bool viaTurn)
{
    memset(&selected, 0, sizeof(selected));
    IceCheck* chosen = nullptr;
    for (IceCheck* c = firstByPriority(); c; c = nextByPriority(c)) {
        const IceCheckComponent& a = c->rtp;
        const IceCheckComponent& b = c->rtcpState;
        if (controlling) {
            if (a.state.Is(IceCheckState::Nominated) && (!rtcpComponent || b.state.Is(IceCheckState::Nominated))) {
                chosen = c;
                break;
            }
        } else if (a.state.Is(IceCheckState::Valid) && a.nominated &&
                   (!rtcpComponent || (b.state.Is(IceCheckState::Valid) && b.nominated)) && c->rtpPairPriority) {
            chosen = c;  // the last of the walk: the lowest priority
        }
    }
    if (chosen) {
        memcpy(selected.localAddr, chosen->localAddr, 16);
        selected.localRtpPort = chosen->localRtpPort;
        selected.localRtcpPort = chosen->localRtcpPort;
        memcpy(selected.remoteAddr, chosen->remoteAddr, 16);
        selected.remoteRtpPort = chosen->remoteRtpPort;
        selected.remoteRtcpPort = chosen->remoteRtcpPort;
    }
    selected.viaTurn = viaTurn;
    selected.controlling = controlling;
    if (log && (log->logFlags & ICE_LOG_FLAG)) {
        char text[8192];
        checkListText(text, sizeof(text), chosen, false);
        LOG("ICE(%p)::%s", this, text);
        candidatesText(text, sizeof(text));
        LOG("ICE(%p)::%s", this, text);
        if (chosen) {
            IceAddrText l(selected.localAddr), r(selected.remoteAddr);
            LOG("ICE(%p)::Connected successfully RTP(%s:%u -> %s:%u, %u retries) RTCP(%s:%u -> %s:%u, %u retries)",
                this, l.text, selected.localRtpPort, r.text, selected.remoteRtpPort, chosen->rtp.retries, l.text,
                selected.localRtcpPort, r.text, selected.remoteRtcpPort, chosen->rtcpState.retries);
        } else {
            LOG("ICE(%p)::Connection failed (no working network path found)", this);
        }
        LOG("ICE(%p)::Conclusion %s", this, chosen ? "SUCCESS" : "FAILED");
    }
    deleteChecks();
    state.Move(IceState::Concluded);
    iceTimerStop();
    stunTimeoutPending();
    post(postConnected);
}

void Ice::iceAbortConnect(int reason)
{
    LOG("ICE(%p)::iceAbortConnect iceState=%d", this, (int)state.Get());
    if (!state.In(IceState::Checking, IceState::Concluded)) return;
    if (log && (log->logFlags & ICE_LOG_FLAG)) {
        if (state.Is(IceState::Checking)) {
            char text[8192];
            checkListText(text, sizeof(text), nullptr, true);
            LOG("ICE(%p)::%s", this, text);
            candidatesText(text, sizeof(text));
            LOG("ICE(%p)::%s", this, text);
            static const char* const why[] = {"ICE working path already found", "Call terminated", "Reset ICE path"};
            LOG("ICE(%p)::Connection aborted (%s)", this, reason >= 0 && reason < 3 ? why[reason] : "Unknown");
            LOG("ICE(%p)::Conclusion ABORTED", this);
        } else {
            LOG("ICE(%p)::Reset", this);
        }
    }
    iceTimerStop();
    deleteChecks();
    memset(&remote, 0, sizeof(remote));
    generation++;
    state.Move(IceState::Gathered);
    stunTimeoutPending();
}

void Ice::reconnect(bool newControlling, bool newLegacy)
{
    IceCandidateRecord copy = remote;
    Connect(&copy, newControlling, newLegacy);
}

void Ice::iceSwitchRole()
{
    if (!state.Is(IceState::Checking) || roleSwitched) return;
    LOG("ICE(%p)::iceSwitchRole from %s to %s", this, controlling ? "controlling" : "controlled",
        controlling ? "controlled" : "controlling");
    reconnect(!controlling, legacy);
    roleSwitched = true;
}

void Ice::iceSwitchToStunDraft2()
{
    if (!state.Is(IceState::Checking) || legacy) return;
    LOG("ICE(%p)::iceSwitchToStunDraft2 STUN version from standard to microsoft", this);
    reconnect(controlling, true);
}

#include "media/ice/ice.h"

#include <cstdlib>
#include <cstring>

#include "media/ice/ice_check.h"
#include "sdk/common/log/instance_log.h"

#define LOG(...) InstanceLogPrintf(log, ICE_LOG_FLAG, __VA_ARGS__)

Ice::Ice(IoMux* iomux, IInstanceLog* log, int interfaceNumber, int interfaceCount)
    : log(log), iomux(iomux), interfaceNumber(interfaceNumber), interfaceCount(interfaceCount),
      state(iceStates, IceState::Constructed, {"ICE", this, log, ICE_LOG_FLAG}),
      posts(iomux, this, {"ICE", this, log, ICE_LOG_FLAG})
{
}

Ice::~Ice()
{
    LOG("ICE::~ICE(%p)", this);
    freeStunRequests();
    deleteChecks();
}

void Ice::iceRewriteCredentials(const char* usr, const char* pwd)
{
    LOG("Ice(%p)::iceRewriteCredentials", this);
    if (!IceCopyText(local.usr, usr) || !IceCopyText(local.pwd, pwd))
        LOG("Ice(%p)::iceRewriteCredentials credentials cut to %d characters", this, ICE_MAX_TEXT);
}

void Ice::post(unsigned kind)
{
    posts.Post(generation << 2 | kind);
}

void Ice::PostedCall(unsigned call)
{
    static const char* const names[] = {"gathering result", "verdict", "move"};
    unsigned kind = call & 3;
    if (call >> 2 != (generation & 0x3FFFFFFF)) {
        LOG("ICE(%p)::PostedCall %s superseded", this, names[kind]);
        return;
    }
    if (kind == postInitialized) {
        iceInitialized(local.count ? &local : nullptr);
        return;
    }
    const Selected s = selected;
    if (kind == postMoved) {
        IceRemoteMoved(s.remoteAddr, s.remoteRtpPort);
        return;
    }
    IceConnected(s.localAddr, s.localRtpPort, s.localRtcpPort, s.remoteRtpPort, s.remoteAddr, s.remoteRtcpPort,
                 s.viaTurn, remote.fingerprintLen ? remote.fingerprint : nullptr, remote.fingerprintLen,
                 s.controlling);
}

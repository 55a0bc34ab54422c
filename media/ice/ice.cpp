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
    posts.Post(generation << 1 | kind);
}

void Ice::PostedCall(unsigned call)
{
    if (call >> 1 != (generation & 0x7FFFFFFF)) {
        LOG("ICE(%p)::PostedCall %s superseded", this, call & 1 ? "verdict" : "gathering result");
        return;
    }
    if ((call & 1) == postInitialized) {
        iceInitialized(local.count ? &local : nullptr);
        return;
    }
    const Selected s = selected;
    IceConnected(s.localAddr, s.localRtpPort, s.localRtcpPort, s.remoteRtpPort, s.remoteAddr, s.remoteRtcpPort,
                 s.viaTurn, remote.fingerprintLen ? remote.fingerprint : nullptr, remote.fingerprintLen,
                 s.controlling);
}

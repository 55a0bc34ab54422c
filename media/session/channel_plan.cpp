#include "media/session/channel_plan.h"

#include <cstring>

#include "media/media_config.h"
#include "media/session/excluded_interfaces.h"

bool ChannelPlan::Counts(const LocalAddr* a, const ChannelPlanOptions& o, bool* primary)
{
    *primary = o.primary && a->addr && !strcmp(a->addr, o.primary);
    if (!a->addr || !*a->addr) return false;
    if (a->vpn && o.noVpnAddresses) return false;
    if (!a->usable && !*primary) return false;
    // The loopback address serves video and sharing only.
    return !(o.mediaType == MediaType::Audio && !strcmp(a->addr, "127.0.0.1"));
}

ChannelPlan::ChannelPlan(vstd::list<LocalAddr>* addresses, const ChannelPlanOptions& o)
{
    if (!addresses) return;
    int perAddress = o.rtpOverTcp ? 2 : 1;
    bool primary;
    for (LocalAddr* a = addresses->first; a; a = a->next)
        if (Counts(a, o, &primary)) total += perAddress;
    int index = 1;
    for (LocalAddr* a = addresses->first; a; a = a->next) {
        if (!Counts(a, o, &primary)) continue;
        if (o.excluded && o.excluded->Matches(a->addr, o.owner)) continue;
        channels.push_back({a, false, primary, index++});
        if (o.rtpOverTcp) channels.push_back({a, true, primary, index++});
    }
}

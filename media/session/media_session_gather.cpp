// Gathering: the candidates the channels report, the end of gathering and the codec lines of
// the local description.
#include <cstring>

#include "media/session/local_codecs.h"
#include "media/session/media_session.h"
#include "sdk/common/text/str_dup.h"
#include "sdk/common/text/str_null.h"

namespace {

bool Configured(const char* servers)
{
    return servers && *servers;
}

}  // namespace

bool Media::addIceCandidate(IceCandidate* c)
{
    InstanceLogPrintf(log, MEDIA_LOG_FLAG, "Media(%p,%p)::addIceCandidate type %i addr %s:%i,%i related (%s:%i,%i)",
                      this, (void*)c, c->type, str_or_empty(c->addr), (int)c->rtp, (int)c->rtcp,
                      str_or_empty(c->r_addr), (int)c->r_rtp, (int)c->r_rtcp);
    if (!local || !local->ice) return false;
    return candidates.Add(c, local->ice, turnOnly, iceNoHost);
}

bool Media::allGathered() const
{
    for (MediaChannel* c = channels.first; c; c = c->next)
        if (!c->GatheringFinished()) return false;
    return true;
}

void Media::tryMediaInitialized(bool haveSrflx, bool haveRelay)
{
    if (creating) return;
    bool noStun = !Configured(stunServers), noTurn = !Configured(turnServers);
    bool unfinished = false;
    for (MediaChannel* c = channels.first; c; c = c->next) {
        if (c->GatheringFinished()) continue;
        InstanceLogPrintf(log, MEDIA_LOG_FLAG, "Media(%p):tryMediaInitialized %x,%x,%x,%x", this, (unsigned)noStun,
                          (unsigned)(!noStun && haveSrflx), (unsigned)noTurn, (unsigned)(!noTurn && haveRelay));
        if ((noStun || haveSrflx) && (noTurn || haveRelay)) {
            InstanceLogPrintf(log, MEDIA_LOG_FLAG, "Media(%p,%i,%i):tryMediaInitialized channel %p, %s still not finished",
                              this, (int)haveSrflx, (int)haveRelay, (void*)c, str_or_empty(c->Address()));
            c->AbortGathering();
        }
        if (!c->GatheringFinished()) unfinished = true;
    }
    if (unfinished) return;
    finishGathering();
}

void Media::finishGathering()
{
    // A closed session answers only with MediaCloseComplete, as when its lookup or probe ends.
    if (!local || closing()) return;
    // The next session starts with the other of two TURN servers when this one got no relay.
    if (Configured(turnServers) && !candidates.HaveRelay()) MediaChannel::SwitchTurnServers();
    CreateMediaCodecs();
    completeInitialize();
}

MediaChannel* Media::representativeChannel()
{
    for (MediaChannel* c = channels.first; c; c = c->next)
        if (c->Primary()) return c;
    for (MediaChannel* c = channels.first; c; c = c->next)
        if (!c->IPv6() && c->Address() && c->Port()) return c;
    return channels.first;
}

void Media::CreateMediaCodecs()
{
    MediaChannel* c = representativeChannel();
    if (!c || !local) return;
    free(local->addr);
    local->addr = str_dup(c->Address());
    local->port = c->Port();
    InstanceLogPrintf(log, MEDIA_LOG_FLAG, "Media(%p)::CreateMediaCodecs %s:%i", this, str_or_empty(local->addr),
                      (int)local->port);
    AppendLocalCodecs(local, user, {mediaType, recordRtpStream, codecAssignments, local->addr, local->port});
}

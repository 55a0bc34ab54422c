#include "media/session/local_candidates.h"

#include <cstdlib>
#include <cstring>

#include "sdk/common/text/str_dup.h"
#include "sdk/common/text/str_format.h"

bool LocalCandidates::Remember(char** table, const char* address)
{
    if (!address) return false;
    for (int i = 0; i < maxAddresses; i++) {
        if (!table[i]) {
            table[i] = str_dup(address);
            return true;
        }
        if (!strcmp(table[i], address)) return false;
    }
    return false;
}

bool LocalCandidates::Add(IceCandidate* c, MediaIceConfig* ice, bool turnOnly, bool iceNoHost)
{
    if (c->type == ICE_CANDIDATE_RELAY) {
        if (!Remember(relay, c->addr)) return false;
    }
    else if (turnOnly) return false;
    else if (c->type == ICE_CANDIDATE_SRFLX) {
        if (c->addr && c->r_addr && !strcmp(c->addr, c->r_addr)) return false;
        if (!Remember(srflx, c->addr)) return false;
    }
    else if (c->type == ICE_CANDIDATE_HOST || (c->type >= ICE_CANDIDATE_HOST_TCP_PASSIVE &&
                                               c->type <= ICE_CANDIDATE_RELAY_TCP_SO)) {
        if (iceNoHost) return false;
    }
    char foundation[16];
    str_snprintf(foundation, sizeof(foundation), "%i", counter++);
    free(c->foundation);
    c->foundation = str_dup(foundation);
    ice->count++;
    ice->candidates.push_back(c);
    return true;
}

void LocalCandidates::Reset()
{
    for (int i = 0; i < maxAddresses; i++) {
        free(relay[i]);
        free(srflx[i]);
        relay[i] = srflx[i] = nullptr;
    }
    counter = 0;
}

#pragma once
// A local description as a media reports it, for the tests of both ends of the media link.
#include "media/media_config.h"
#include "sdk/common/text/str_dup.h"

inline IceCandidate* Candidate(int type, const char* addr, u16 rtp, const char* foundation)
{
    IceCandidate* c = new IceCandidate();
    c->type = type;
    c->addr = str_dup(addr);
    c->rtp = rtp;
    c->rtcp = (u16)(rtp + 1);
    c->rtp_prio = 2130706431;
    c->rtcp_prio = 2130706430;
    c->foundation = str_dup(foundation);
    return c;
}

// A local description as a media reports it: loopback and one host candidate, one G.722 codec.
inline MediaConfig* LocalDescription()
{
    MediaConfig* m = new MediaConfig();
    m->ice = new MediaIceConfig();
    m->ice->usr = str_dup("u");
    m->ice->pwd = str_dup("secret");
    m->ice->fingerprint = str_dup("fp");
    m->ice->rtcpMux = 1;
    m->ice->candidates.push_back(Candidate(ICE_CANDIDATE_HOST, "127.0.0.1", 4000, "0"));
    m->ice->candidates.push_back(Candidate(ICE_CANDIDATE_HOST, "10.0.0.1", 4000, "1"));
    m->ice->count = 2;
    Codec* c = new Codec();
    c->coder = 22;
    c->xmit = c->recv = 1;
    c->rate = 16000;
    c->addr = str_dup("10.0.0.1");
    c->port = 4000;
    m->codecs.push_back(c);
    return m;
}

#pragma once
// A deep copy of a MediaConfig, as the signalling between two sessions would carry it: the
// copy belongs to whoever receives it.
#include "media/media_config.h"
#include "sdk/common/text/str_dup.h"

inline MediaConfig* CopyMediaConfig(const MediaConfig* from)
{
    MediaConfig* to = new MediaConfig();
    to->type = from->type;
    to->addr = str_dup(from->addr);
    to->port = from->port;
    to->mcAddr = str_dup(from->mcAddr);
    to->mcPort = from->mcPort;
    to->dtmfPt = from->dtmfPt;
    to->remoteDtmfPt = from->remoteDtmfPt;
    for (Codec* c = from->codecs.first; c; c = c->next) {
        Codec* k = new Codec();
        k->coder = c->coder;
        k->number = c->number;
        k->xmit = c->xmit;
        k->recv = c->recv;
        k->rate = c->rate;
        k->addr = str_dup(c->addr);
        k->port = c->port;
        k->mcAddr = str_dup(c->mcAddr);
        k->mcPort = c->mcPort;
        k->flags = c->flags;
        k->pt = c->pt;
        to->codecs.push_back(k);
    }
    if (from->ice) {
        MediaIceConfig* ice = new MediaIceConfig();
        ice->fingerprint = str_dup(from->ice->fingerprint);
        ice->usr = str_dup(from->ice->usr);
        ice->pwd = str_dup(from->ice->pwd);
        ice->rtcpMux = from->ice->rtcpMux;
        ice->count = from->ice->count;
        for (IceCandidate* c = from->ice->candidates.first; c; c = c->next) {
            IceCandidate* k = new IceCandidate();
            k->addr = str_dup(c->addr);
            k->r_addr = str_dup(c->r_addr);
            k->rtp = c->rtp;
            k->rtcp = c->rtcp;
            k->r_rtp = c->r_rtp;
            k->r_rtcp = c->r_rtcp;
            k->rtp_prio = c->rtp_prio;
            k->rtcp_prio = c->rtcp_prio;
            k->type = c->type;
            k->foundation = str_dup(c->foundation);
            ice->candidates.push_back(k);
        }
        to->ice = ice;
    }
    return to;
}

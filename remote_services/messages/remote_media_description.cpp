#include "remote_services/messages/remote_media_description.h"

#include <cstdlib>
#include <cstring>

#include "media/media_config.h"
#include "media/media_description_members.h"
#include "media/media_names.h"
#include "remote_services/messages/remote_codec_names.h"
#include "remote_services/messages/remote_message.h"
#include "sdk/common/json/json.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/text/str_dup.h"

namespace {

const char* CandidateTypeName(int type)
{
    if (type == ICE_CANDIDATE_HOST) return "HOST";
    if (type == ICE_CANDIDATE_SRFLX) return "SRFLX";
    return "RELAY";
}

int CandidateTypeFromName(const char* name)
{
    if (name && !strcmp(name, "HOST")) return ICE_CANDIDATE_HOST;
    if (name && !strcmp(name, "SRFLX")) return ICE_CANDIDATE_SRFLX;
    return ICE_CANDIDATE_RELAY;
}

bool Same(const char* a, const char* b)
{
    return a && b && !strcmp(a, b);
}

void WriteIce(RemoteMessage* m, u16 ice, const MediaIceConfig* c)
{
    m->String(ice, "fingerprint", c->fingerprint);
    m->String(ice, "usr", c->usr);
    m->String(ice, "pwd", c->pwd);
    u16 list = m->Array(ice, "candidate");
    for (const IceCandidate* k = c->candidates.first; k; k = k->next)
        WriteCandidateMembers(*m, m->Object(list, nullptr), *k, CandidateTypeName(k->type));
}

Codec* ReadCodec(const json_io* json, u16 o, bool readRate)
{
    Codec* c = new Codec();
    c->coder = CoderNumberFromName(json->get_string(o, "coder"));
    c->xmit = json->get_int(o, "xmit");
    c->recv = json->get_int(o, "recv");
    if (readRate) c->rate = json->get_int(o, "rate");
    c->addr = str_dup(json->get_string(o, "addr"));
    c->port = json->get_int(o, "port");
    c->mcAddr = str_dup(json->get_string(o, "mc_addr"));
    c->mcPort = json->get_int(o, "mc_port");
    c->flags = json->get_int(o, "flags");
    bool ptPresent = false;
    c->pt = json->get_int(o, "pt", &ptPresent);
    if (!ptPresent) c->pt = DefaultPayloadType(c->coder);
    return c;
}

IceCandidate* ReadCandidate(const json_io* json, u16 o)
{
    IceCandidate* k = new IceCandidate();
    k->addr = str_dup(json->get_string(o, "addr"));
    k->r_addr = str_dup(json->get_string(o, "r_addr"));
    k->foundation = str_dup(json->get_string(o, "foundation"));
    k->rtp = (u16)json->get_int(o, "rtp");
    k->rtcp = (u16)json->get_int(o, "rtcp");
    k->r_rtp = (u16)json->get_int(o, "r_rtp");
    k->r_rtcp = (u16)json->get_int(o, "r_rtcp");
    k->rtp_prio = json->get_unsigned(o, "rtp_prio");
    k->rtcp_prio = json->get_unsigned(o, "rtcp_prio");
    k->type = CandidateTypeFromName(json->get_string(o, "type"));
    return k;
}

// The objects of array (none when it is json_io::NONE), in order.
template <class F> void ForEachObject(const json_io* json, u16 array, F f)
{
    if (array == json_io::NONE) return;
    for (u16 cursor = 0; cursor != json_io::NONE;) {
        u16 o = json->next_object(array, &cursor);
        if (o != json_io::NONE) f(o);
    }
}

bool IsHostOf(const IceCandidate* host, const char* addr, u16 rtp, u16 rtcp)
{
    return host->type == ICE_CANDIDATE_HOST && Same(host->addr, addr) && host->rtp == rtp && host->rtcp == rtcp;
}

}  // namespace

namespace {

constexpr char channelsKey[] = "channels";

}  // namespace

u16 RemoteChannelsOf(const json_io* json, u16 base)
{
    return json->get_object(base, channelsKey);
}

void RemoteWriteChannels(RemoteMessage* m, u16 base, const MediaConfig* config, MediaType mediaType, bool iceAlways,
                         IInstanceLog* log, u64 flag)
{
    u16 channels = m->Object(base, channelsKey);
    m->String(channels, "source", "REMOTE");
    if (!config) return;
    InstanceLogPrintf(log, flag, "(%s) %s:%d", MediaTypeName(mediaType), config->addr ? config->addr : "",
                      config->port);
    for (const Codec* c = config->codecs.first; c; c = c->next)
        InstanceLogPrintf(log, flag, "codec (%d) %s:%d pt=%d", c->coder, c->addr ? c->addr : "", c->port, c->pt);
    bool mux = config->ice && config->ice->rtcpMux;
    if (IsVideo(mediaType)) m->Bool(channels, "video_rtcp_mux", mux);
    else if (mediaType == MediaType::Audio) m->Bool(channels, "audio_rtcp_mux", mux);
    if (config->ice || iceAlways) {
        u16 ice = m->Object(channels, mediaType == MediaType::Audio ? "audio_ice" : "video_ice");
        if (config->ice) WriteIce(m, ice, config->ice);
    }
    u16 list = m->Array(channels, "ch");
    for (const Codec* c = config->codecs.first; c; c = c->next)
        WriteCodecMembers(*m, m->Object(list, nullptr), *c, CoderNameFromNumber(c->coder));
}

MediaConfig* RemoteReadChannels(const json_io* json, u16 channels, MediaType mediaType, bool readRate, bool* noCandidates)
{
    MediaConfig* config = new MediaConfig();
    config->type = ToInt(mediaType);
    config->dtmfPt = 101;
    if (channels == json_io::NONE) return config;
    ForEachObject(json, json->get_array(channels, "ch"), [&](u16 o) {
        Codec* c = ReadCodec(json, o, readRate);
        if (c->addr && !config->addr) {
            config->addr = str_dup(c->addr);
            config->port = (u16)c->port;
        }
        if (c->mcAddr && c->mcPort && !config->mcAddr) {
            config->mcAddr = str_dup(c->mcAddr);
            config->mcPort = (u16)c->mcPort;
        }
        config->codecs.push_back(c);
    });
    u16 ice = json->get_object(channels, mediaType != MediaType::Audio ? "video_ice" : "audio_ice");
    if (ice == json_io::NONE) return config;
    u16 candidates = json->get_array(ice, "candidate");
    if (candidates == json_io::NONE) {
        *noCandidates = true;
        return config;
    }
    MediaIceConfig* c = new MediaIceConfig();
    c->usr = str_dup(json->get_string(ice, "usr"));
    c->pwd = str_dup(json->get_string(ice, "pwd"));
    c->fingerprint = str_dup(json->get_string(ice, "fingerprint"));
    if (mediaType == MediaType::Audio) c->rtcpMux = json->get_bool(channels, "audio_rtcp_mux");
    else if (mediaType == MediaType::Video) c->rtcpMux = json->get_bool(channels, "video_rtcp_mux");
    ForEachObject(json, candidates, [&](u16 o) {
        c->candidates.push_back(ReadCandidate(json, o));
        c->count++;
    });
    config->ice = c;
    return config;
}

void RemoteTrimCandidates(MediaIceConfig* ice)
{
    vstd::list<IceCandidate>& all = ice->candidates;
    for (IceCandidate *k = all.first, *next; k; k = next) {
        next = k->next;
        if (k->addr && !strcmp(k->addr, "127.0.0.1")) delete k;
    }
    if (ice->count < 11) return;
    vstd::list<IceCandidate> kept;
    int keptCount = 0, keptSrflx = 0;
    IceCandidate* relay = all.first;
    while (relay && relay->type != ICE_CANDIDATE_RELAY) relay = relay->next;
    if (relay) {
        for (IceCandidate *k = all.first, *next; k; k = next) {
            next = k->next;
            if (k == relay) continue;
            if (k->type == ICE_CANDIDATE_SRFLX && Same(k->r_addr, relay->r_addr) && k->r_rtp == relay->r_rtp &&
                k->r_rtcp == relay->r_rtcp) {
                kept.push_back(k);
                keptCount++;
                keptSrflx++;
            }
            else if (IsHostOf(k, relay->r_addr, relay->r_rtp, relay->r_rtcp)) {
                kept.push_back(k);
                keptCount++;
            }
        }
        kept.push_back(relay);
        keptCount++;
    }
    for (IceCandidate *k = all.first, *next; k; k = next) {
        if (k->type != ICE_CANDIDATE_SRFLX) {
            next = k->next;
            continue;
        }
        IceCandidate* host = all.first;
        while (host && !IsHostOf(host, k->r_addr, k->r_rtp, k->r_rtcp)) host = host->next;
        if (host) {
            kept.push_back(host);
            keptCount++;
        }
        next = k->next;
        kept.push_back(k);
        keptCount++;
        if (++keptSrflx == 2) break;
    }
    for (IceCandidate *k = all.first, *next; k && keptCount < 10; k = next) {
        next = k->next;
        if (k->type != ICE_CANDIDATE_HOST) continue;
        kept.push_back(k);
        keptCount++;
    }
    while (all.first) delete all.first;
    while (kept.first) all.push_back(kept.first);
}

// "AllocChannel": the ICE servers, the codec assignments and the media session's set-up; and
// its answer, with the local candidates cut down to what the web client can use.
#include <cstdlib>
#include <cstring>
#include <string>

#include "media/media_description_members.h"
#include "media/media_names.h"
#include "media_io/media_io_settings.h"
#include "sdk/common/app_platform/app_log.h"
#include "sdk/common/json/json.h"
#include "services/media/app_client_media_session.h"
#include "services/media/media_connection.h"
#include "services/media/media_message.h"

namespace {

bool Same(const char* a, const char* b)
{
    return a == nullptr ? b == nullptr : b && !strcmp(a, b);
}

// The STUN and TURN servers of the "iceServers" array, and the credentials of the TURN ones.
struct IceServers {
    std::string stun, turn;
    const char* user = nullptr;
    const char* password = nullptr;

    void Read(json_io& msg, u16 servers)
    {
        bool done = false;
        ForEachObject(msg, servers, [&](u16 o) {
            if (done) return;
            bool turnGiven = false;
            // A single url replaces what earlier servers gave its list; those of an array add up.
            auto take = [&](const char* url, bool replace) {
                const char* s = strstr(url, "stun:");
                const char* t = s ? nullptr : strstr(url, "turn:");
                std::string* list = s ? &stun : t ? &turn : nullptr;
                if (!list) return;
                const char* rest = s ? s + 5 : t + 5;
                turnGiven |= t != nullptr;
                if (replace) list->clear();
                if (!list->empty()) *list += ',';
                *list += rest;
            };
            if (const char* url = msg.get_string(o, "urls"))
                take(url, true);
            else
                ForEachString(msg, msg.get_array(o, "urls"), [&](const char* u) { take(u, false); });
            if (turnGiven) {
                user = msg.get_string(o, "username");
                password = msg.get_string(o, "credential");
            }
            done = !stun.empty() && !turn.empty();
        });
    }
};

bool SameAddress(const char* addr, u16 rtp, u16 rtcp, const IceCandidate* related)
{
    return Same(addr, related->r_addr) && rtp == related->r_rtp && rtcp == related->r_rtcp;
}

// Cuts a long candidate list to at most about ten entries: the first relay with what it was
// derived from, up to two server-reflexive ones with their hosts, then TCP and the rest of the
// hosts.
void SelectCandidates(MediaIceConfig* ice)
{
    for (IceCandidate *c = ice->candidates.first, *next; c; c = next) {
        next = c->next;
        bool loopback = c->addr && !strcmp(c->addr, "127.0.0.1");
        if (loopback && (c->type == ICE_CANDIDATE_HOST || c->type == ICE_CANDIDATE_SRFLX || c->type == ICE_CANDIDATE_RELAY))
            delete c;
    }
    if (ice->count < 11) return;
    vstd::list<IceCandidate> chosen;
    int n = 0, s = 0;
    auto move = [&](IceCandidate* c) {
        chosen.push_back(c);
        n++;
        if (c->type == ICE_CANDIDATE_SRFLX) s++;
    };
    IceCandidate* relay = ice->candidates.first;
    while (relay && relay->type != ICE_CANDIDATE_RELAY) relay = relay->next;
    if (relay) {
        for (IceCandidate *c = ice->candidates.first, *next; c; c = next) {
            next = c->next;
            if (c == relay) continue;
            if ((c->type == ICE_CANDIDATE_SRFLX && SameAddress(c->r_addr, c->r_rtp, c->r_rtcp, relay)) ||
                (c->type == ICE_CANDIDATE_HOST && SameAddress(c->addr, c->rtp, c->rtcp, relay)))
                move(c);
        }
        move(relay);
    }
    for (IceCandidate *c = ice->candidates.first, *next; c && s < 2; c = next) {
        next = c->next;
        if (c->type != ICE_CANDIDATE_SRFLX) continue;
        IceCandidate* host = ice->candidates.first;
        while (host && !(host->type == ICE_CANDIDATE_HOST && SameAddress(host->addr, host->rtp, host->rtcp, c)))
            host = host->next;
        if (host) {
            if (host == next) next = host->next;
            move(host);
        }
        move(c);
    }
    for (IceCandidate *c = ice->candidates.first, *next; c && n < 10; c = next) {
        next = c->next;
        if (c->type == 2 || c->type >= ICE_CANDIDATE_HOST_TCP_PASSIVE) move(c);
    }
    for (IceCandidate *c = ice->candidates.first, *next; c && n < 10; c = next) {
        next = c->next;
        if (c->type == ICE_CANDIDATE_HOST) move(c);
    }
    while (ice->candidates.first) delete ice->candidates.first;
    while (chosen.first) ice->candidates.push_back(chosen.first);
}

}  // namespace

void MediaConnection::AllocChannel(json_io& msg, u16 base)
{
    IceServers servers;
    servers.Read(msg, msg.get_array(base, "iceServers"));
    ForEachObject(msg, msg.get_array(base, "assignments"), [&](u16 o) {
        const char* coder = msg.get_string(o, "coder");
        const char* pt = msg.get_value(o, false, "pt");
        if (!coder || !pt) return;
        int number = CodecByName(coder);
        InstanceLogPrintf(log, appLogFlag, "MediaConnection::WebsocketMessage assignments %s(%d):%d", coder, number,
                          (int)strtol(pt, nullptr, 0));
        codecAssignments.push_back(new CodecAssignments(number, (int)strtol(pt, nullptr, 0)));
    });
    u16 minPort, maxPort;
    switch (type) {
    case MediaType::Audio: minPort = 50000, maxPort = 50099; break;
    case MediaType::Video:
    case MediaType::Video2: minPort = 50100, maxPort = 50199; break;
    case MediaType::AppSharing: minPort = 50200, maxPort = 50299; break;
    default: return;
    }
    bool videoStream = IsVideo(type) && streamKind != REMOTE_RTP;
    bool turnOnly = settings && settings->turnOnly && !videoStream;
    bool iceNoHost = settings && settings->iceNoHost && !videoStream;
    media->Initialize(providers.udp, providers.tcp, socketContext, minPort, maxPort,
                      servers.stun.empty() ? nullptr : servers.stun.c_str(),
                      servers.turn.empty() ? nullptr : servers.turn.c_str(), servers.user, servers.password, ToInt(type),
                      msg.get_bool(base, "stunSlow"), turnOnly, iceNoHost, false,
                      settings ? (int)settings->dropTxPercent : 0, settings ? (int)settings->dropRxPercent : 0, hostPbx,
                      settings && settings->noVpnAddresses, &codecAssignments, true, providers.tls,
                      settings ? settings->excludeInterfaces : nullptr, nullptr, nullptr, false, false, nullptr,
                      nullptr, nullptr);
}

void MediaConnection::MediaInitializeComplete(IMedia* m, MediaConfig* local)
{
    if (localConfig) {
        localConfig->Destroy();
        delete localConfig;
    }
    localConfig = local;
    if (closed || !local) return;
    MediaIceConfig* ice = local->ice;
    if (ice) SelectCandidates(ice);

    MediaMessage r("AllocChannelResult");
    r.String(r.Root(), "channel", channelId);
    r.String(r.Root(), "type", StreamKindName(streamKind));
    u16 channels = r.Object(r.Root(), "channels");
    r.String(channels, "source", "REMOTE");
    if (IsVideo(type))
        r.Bool(channels, "video_rtcp_mux", ice && ice->rtcpMux);
    else if (type == MediaType::Audio)
        r.Bool(channels, "audio_rtcp_mux", ice && ice->rtcpMux);
    if (const char* iceName = IceObjectName(type)) {
        u16 iceObject = r.Object(channels, iceName);
        if (ice) {
            r.String(iceObject, "fingerprint", ice->fingerprint);
            r.String(iceObject, "usr", ice->usr);
            r.String(iceObject, "pwd", ice->pwd);
            u16 list = r.Array(iceObject, "candidate");
            int index = 0;
            for (IceCandidate* c = ice->candidates.first; c; c = c->next, index++) {
                if (c->type == ICE_CANDIDATE_HOST)
                    InstanceLogPrintf(log, appLogFlag,
                                      "MediaConnection(%p)::MediaInitializeComplete candidate(%d) %s:%d,%d (%s) (%d,%d)",
                                      this, index, c->addr ? c->addr : "", c->rtp, c->rtcp,
                                      IceCandidateTypeName(c->type), c->rtp_prio, c->rtcp_prio);
                else
                    InstanceLogPrintf(log, appLogFlag,
                                      "MediaConnection(%p)::MediaInitializeComplete candidate(%d) %s:%d,%d (%s:%d,%d) "
                                      "(%s) (%d,%d)",
                                      this, index, c->addr ? c->addr : "", c->rtp, c->rtcp, c->r_addr ? c->r_addr : "",
                                      c->r_rtp, c->r_rtcp, IceCandidateTypeName(c->type) ? IceCandidateTypeName(c->type) : "",
                                      c->rtp_prio, c->rtcp_prio);
                WriteCandidateMembers(r, r.Object(list, nullptr), *c, IceCandidateTypeName(c->type));
            }
        }
    }
    u16 codecs = r.Array(channels, "ch");
    for (Codec* c = local->codecs.first; c; c = c->next) {
        InstanceLogPrintf(log, appLogFlag, "MediaConnection(%p)::MediaInitializeComplete codec (%s) %s:%d pt=%d", this,
                          CodecName2(c->coder) ? CodecName2(c->coder) : "", c->addr ? c->addr : "", c->port,
                          CodecPayloadType(c));
        WriteCodecMembers(r, r.Object(codecs, nullptr), *c, CodecName2(c->coder));
    }
    r.SendOn(session);
}

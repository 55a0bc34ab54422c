#pragma once
// The web client's side of a media connection's messages: the "channels" of an
// "AllocChannelResult" read back into a media record (as a browser would take the service's
// description), and a browser's media record written as the "ConnectChannel" that carries it.
// Audio (type 0) and video (type 1) connections.
#include <memory>
#include <string>
#include <vector>

#include "media/media.h"
#include "media/media_names.h"
#include "sdk/common/json/json.h"
#include "sdk/common/text/str_dup.h"
#include "services/media/media_message.h"

inline const char* ChannelIceName(MediaType type)
{
    return type == MediaType::Video ? "video_ice" : "audio_ice";
}

inline const char* ChannelRtcpMuxName(MediaType type)
{
    return type == MediaType::Video ? "video_rtcp_mux" : "audio_rtcp_mux";
}

// The local side of an "AllocChannelResult" of a connection of that type; null when it does not read.
inline MediaConfig* ReadAllocated(const std::string& text, MediaType type = MediaType::Audio)
{
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back(0);
    auto json = std::make_unique<json_io>(copy.data());
    if (!json->decode()) return nullptr;
    u16 root = json->get_first(json_io::OBJECT, json_io::NONE);
    u16 channels = json->get_object(root, "channels");
    u16 ice = json->get_object(channels, ChannelIceName(type));
    MediaConfig* c = new MediaConfig();
    c->type = ToInt(type);
    c->remoteDtmfPt = 101;
    c->ice = new MediaIceConfig();
    c->ice->usr = str_dup(json->get_string(ice, "usr"));
    c->ice->pwd = str_dup(json->get_string(ice, "pwd"));
    c->ice->fingerprint = str_dup(json->get_string(ice, "fingerprint"));
    c->ice->rtcpMux = json->get_bool(channels, ChannelRtcpMuxName(type));
    ForEachObject(*json, json->get_array(ice, "candidate"), [&](u16 o) {
        IceCandidate* k = new IceCandidate();
        k->type = IceCandidateTypeByName(json->get_string(o, "type"));
        k->addr = str_dup(json->get_string(o, "addr"));
        k->foundation = str_dup(json->get_string(o, "foundation"));
        k->rtp = (u16)json->get_unsigned(o, "rtp");
        k->rtcp = (u16)json->get_unsigned(o, "rtcp");
        k->rtp_prio = json->get_unsigned(o, "rtp_prio");
        k->rtcp_prio = json->get_unsigned(o, "rtcp_prio");
        c->ice->candidates.push_back(k);
        c->ice->count++;
    });
    ForEachObject(*json, json->get_array(channels, "ch"), [&](u16 o) {
        Codec* k = new Codec();
        k->coder = CodecByName2(json->get_string(o, "coder"));
        k->pt = json->get_int(o, "pt");
        k->addr = str_dup(json->get_string(o, "addr"));
        k->port = json->get_int(o, "port");
        c->codecs.push_back(k);
        if (!c->addr && k->addr) {
            c->addr = str_dup(k->addr);
            c->port = (u16)k->port;
        }
    });
    return c;
}

struct ConnectOptions {
    const char* channel = "c1";
    const char* kind = "RemoteRtp";  // the stream kind ("type")
    MediaType type = MediaType::Audio;  // the media type of the connection
};

// A remote record as the "ConnectChannel" that carries it; the remote end is ICE-controlled and
// takes the DTLS role of setup.
inline std::string ConnectRequest(const MediaConfig& remote, int setup, const ConnectOptions& o = {})
{
    MediaMessage m("ConnectChannel");
    u16 root = m.Root();
    m.String(root, "channel", o.channel);
    m.String(root, "type", o.kind);
    m.String(root, "remoteIceRole", "controlled");
    m.String(root, "remoteDtlsRole", DtlsRoleName(setup));
    u16 channels = m.Object(root, "channels");
    m.Bool(channels, ChannelRtcpMuxName(o.type), remote.ice->rtcpMux);
    u16 ch = m.Array(channels, "ch");
    for (Codec* k = remote.codecs.first; k; k = k->next) {
        u16 c = m.Object(ch, nullptr);
        m.String(c, "coder", CodecName(k->coder));
        m.Number(c, "pt", k->pt);
        m.String(c, "addr", k->addr ? k->addr : remote.addr);
        m.Number(c, "port", k->port ? k->port : remote.port);
    }
    u16 ice = m.Object(channels, ChannelIceName(o.type));
    m.String(ice, "usr", remote.ice->usr);
    m.String(ice, "pwd", remote.ice->pwd);
    m.String(ice, "fingerprint", remote.ice->fingerprint);
    u16 list = m.Array(ice, "candidate");
    for (IceCandidate* k = remote.ice->candidates.first; k; k = k->next) {
        u16 c = m.Object(list, nullptr);
        m.String(c, "type", IceCandidateTypeName(k->type));
        m.String(c, "addr", k->addr);
        m.String(c, "foundation", k->foundation);
        m.Number(c, "rtp", k->rtp);
        m.Number(c, "rtcp", k->rtcp);
        m.Number(c, "rtp_prio", k->rtp_prio);
        m.Number(c, "rtcp_prio", k->rtcp_prio);
    }
    return m.Text();
}

#include "test/interop/media/sdp/sdp_media_config.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "media/media_names.h"
#include "sdk/common/text/str_dup.h"

namespace {

struct SdpCodec {
    int coder;
    const char* name;  // rtpmap encoding name
    int rate;
    int channels;  // written after the rate when not 0
    // What the fmtp line must hold for the coder to be taken (ours: what we send), or null.
    const char* fmtp;
};

const SdpCodec sdpCodecs[] = {{CODEC_G711U, "PCMU", 8000, 0, nullptr},
                              {CODEC_G711A, "PCMA", 8000, 0, nullptr},
                              {CODEC_G722, "G722", 8000, 0, nullptr},
                              {CODEC_G729, "G729", 8000, 0, nullptr},
                              {CODEC_OPUS_WB, "opus", 48000, 2, nullptr},
                              {CODEC_VP8, "VP8", 90000, 0, nullptr},
                              {CODEC_H264, "H264", 90000, 0, "packetization-mode=1"}};

// Coders without an SDP name here are left out of our descriptions.
const SdpCodec* SdpName(int coder)
{
    for (const SdpCodec& a : sdpCodecs)
        if (a.coder == coder) return &a;
    return nullptr;
}

const char* const setupNames[] = {"", "active", "passive", "actpass", "holdconn"};

std::vector<std::string> Lines(const std::string& sdp)
{
    std::vector<std::string> lines;
    std::istringstream in(sdp);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The value of "a=<name>:value" (or "" for a flag "a=<name>") when the line is that attribute.
bool Attribute(const std::string& line, const char* name, std::string* value)
{
    std::string key = std::string("a=") + name;
    if (line.compare(0, key.size(), key) != 0) return false;
    if (line.size() == key.size()) {
        value->clear();
        return true;
    }
    if (line[key.size()] != ':') return false;
    *value = line.substr(key.size() + 1);
    return true;
}

std::string PlainHex(const std::string& colonHex)
{
    std::string hex;
    for (char c : colonHex)
        if (c != ':') hex += (char)tolower((unsigned char)c);
    return hex;
}

std::string ColonHex(const char* hex)
{
    std::string out;
    for (const char* p = hex; *p; p++) {
        if (*p == ':') continue;
        if (!out.empty() && out.size() % 3 == 2) out += ':';
        out += (char)toupper((unsigned char)*p);
    }
    return out;
}

void AddCodec(MediaConfig* c, int coder, int pt, const std::string& addr, int port)
{
    Codec* codec = new Codec();
    codec->coder = coder;
    codec->pt = pt;
    codec->addr = str_dup(addr.c_str());
    codec->port = port;
    int n = 0;
    for (Codec* k = c->codecs.first; k; k = k->next) n++;
    codec->number = n;
    c->codecs.push_back(codec);
}

// "foundation component udp priority address port typ type [raddr a rport p]"
void AddCandidate(MediaIceConfig* ice, const std::string& value)
{
    std::istringstream in(value);
    std::string foundation, transport, addr, typ, type, key, related;
    unsigned component = 0, port = 0;
    u32 priority = 0;
    in >> foundation >> component >> transport >> priority >> addr >> port >> typ >> type;
    if (!in || (transport != "udp" && transport != "UDP") || typ != "typ") return;
    int t = type == "host" ? ICE_CANDIDATE_HOST : type == "srflx" ? ICE_CANDIDATE_SRFLX
                                                : type == "relay" ? ICE_CANDIDATE_RELAY : -1;
    if (t < 0 || (component != 1 && component != 2)) return;
    std::string raddr;
    unsigned rport = 0;
    while (in >> key) {
        if (key == "raddr") in >> raddr;
        else if (key == "rport") in >> rport;
    }
    IceCandidate* c = nullptr;
    for (IceCandidate* k = ice->candidates.first; k; k = k->next)
        if (foundation == k->foundation && addr == k->addr) c = k;
    if (!c) {
        c = new IceCandidate();
        c->addr = str_dup(addr.c_str());
        c->foundation = str_dup(foundation.c_str());
        c->type = t;
        if (!raddr.empty() && t != ICE_CANDIDATE_HOST) c->r_addr = str_dup(raddr.c_str());
        ice->candidates.push_back(c);
        ice->count++;
    }
    if (component == 1) {
        c->rtp = (u16)port;
        c->rtp_prio = priority;
        c->r_rtp = (u16)rport;
    }
    else {
        c->rtcp = (u16)port;
        c->rtcp_prio = priority;
        c->r_rtcp = (u16)rport;
    }
}

}  // namespace

MediaConfig* SdpToMediaConfig(const std::string& sdp, int* setup)
{
    std::vector<std::string> lines = Lines(sdp);
    // Session-level attributes hold until a media section repeats them.
    std::string ufrag, pwd, fingerprint, setupText, sessionAddr;
    size_t section = lines.size();
    bool found = false;
    MediaType type = MediaType::Audio;
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string& l = lines[i];
        std::string v;
        if (l.compare(0, 2, "m=") == 0) {
            if (l.compare(0, 8, "m=audio ") == 0) type = MediaType::Audio;
            else if (l.compare(0, 8, "m=video ") == 0) type = MediaType::Video;
            else if (l.compare(0, 14, "m=application ") == 0) type = MediaType::AppSharing;
            else continue;
            found = true;
            section = i;
            break;
        }
        if (Attribute(l, "ice-ufrag", &v)) ufrag = v;
        if (Attribute(l, "ice-pwd", &v)) pwd = v;
        if (Attribute(l, "fingerprint", &v)) fingerprint = v;
        if (Attribute(l, "setup", &v)) setupText = v;
        if (l.compare(0, 9, "c=IN IP4 ") == 0) sessionAddr = l.substr(9);
    }
    if (!found) return nullptr;

    MediaConfig* c = new MediaConfig();
    c->type = ToInt(type);
    c->ice = new MediaIceConfig();
    c->remoteDtmfPt = 101;
    std::istringstream m(lines[section].substr(2));
    std::string media, proto;
    int port = 0;
    m >> media >> port >> proto;
    std::vector<int> pts;
    int pt;
    while (m >> pt) pts.push_back(pt);
    std::string addr = sessionAddr;
    std::vector<std::pair<int, std::string>> rtpmaps;
    std::vector<std::pair<int, std::string>> fmtps;
    int sctpPort = 5000;  // the default when the description gives none
    for (size_t i = section + 1; i < lines.size() && lines[i].compare(0, 2, "m=") != 0; i++) {
        const std::string& l = lines[i];
        std::string v;
        if (l.compare(0, 9, "c=IN IP4 ") == 0) addr = l.substr(9);
        else if (Attribute(l, "ice-ufrag", &v)) ufrag = v;
        else if (Attribute(l, "ice-pwd", &v)) pwd = v;
        else if (Attribute(l, "fingerprint", &v)) fingerprint = v;
        else if (Attribute(l, "setup", &v)) setupText = v;
        else if (Attribute(l, "rtcp-mux", &v)) c->ice->rtcpMux = 1;
        else if (Attribute(l, "sctp-port", &v)) sctpPort = atoi(v.c_str());
        else if (Attribute(l, "candidate", &v)) AddCandidate(c->ice, v);
        else if (Attribute(l, "rtpmap", &v)) {
            size_t space = v.find(' ');
            if (space != std::string::npos) rtpmaps.emplace_back(atoi(v.c_str()), v.substr(space + 1));
        }
        else if (Attribute(l, "fmtp", &v)) {
            size_t space = v.find(' ');
            if (space != std::string::npos) fmtps.emplace_back(atoi(v.c_str()), v.substr(space + 1));
        }
    }
    c->ice->usr = str_dup(ufrag.c_str());
    c->ice->pwd = str_dup(pwd.c_str());
    size_t space = fingerprint.find(' ');
    if (space != std::string::npos) c->ice->fingerprint = str_dup(PlainHex(fingerprint.substr(space + 1)).c_str());
    *setup = SDP_SETUP_NONE;
    for (int r = 1; r <= 4; r++)
        if (setupText == setupNames[r]) *setup = r;

    if (type == MediaType::AppSharing) {
        AddCodec(c, CODEC_JRFB, sctpPort, addr, port);
    }
    else {
        // In the order of the m-line, as the offering side prefers them.
        for (int p : pts) {
            for (const auto& [mapped, name] : rtpmaps) {
                if (mapped != p) continue;
                if (name.compare(0, 16, "telephone-event/") == 0) c->remoteDtmfPt = (u8)p;
                std::string fmtp;
                for (const auto& [at, f] : fmtps)
                    if (at == p) fmtp = f;
                for (const SdpCodec& a : sdpCodecs) {
                    bool named = name.compare(0, strlen(a.name) + 1, std::string(a.name) + "/") == 0;
                    // A video coder offered at several payload types is taken at its first.
                    bool taken = false;
                    for (Codec* k = c->codecs.first; k && a.rate == 90000; k = k->next) taken = taken || k->coder == a.coder;
                    if (named && !taken && (!a.fmtp || fmtp.find(a.fmtp) != std::string::npos))
                        AddCodec(c, a.coder, p, addr, port);
                }
            }
            // Static payload types need no rtpmap.
            bool mapped = false;
            for (const auto& r : rtpmaps) mapped = mapped || r.first == p;
            const int staticCoders[][2] = {{0, CODEC_G711U}, {8, CODEC_G711A}, {9, CODEC_G722}, {18, CODEC_G729}};
            for (const auto& [pt, coder] : staticCoders)
                if (!mapped && p == pt) AddCodec(c, coder, p, addr, port);
        }
    }
    c->addr = str_dup(addr.c_str());
    c->port = (u16)port;
    return c;
}

std::string MediaConfigToSdp(const MediaConfig& local, int setup)
{
    const char* addr = local.addr ? local.addr : "0.0.0.0";
    MediaType media = ToMediaType(local.type);
    std::ostringstream s;
    s << "v=0\r\no=- 4242 1 IN IP4 " << addr << "\r\ns=-\r\nt=0 0\r\n";
    if (media == MediaType::AppSharing) {
        s << "m=application " << local.port << " UDP/DTLS/SCTP webrtc-datachannel\r\n";
    }
    else {
        s << (media == MediaType::Audio ? "m=audio " : "m=video ") << local.port << " UDP/TLS/RTP/SAVPF";
        for (Codec* k = local.codecs.first; k; k = k->next)
            if (SdpName(k->coder)) s << " " << CodecPayloadType(k);
        if (media == MediaType::Audio) s << " " << (local.remoteDtmfPt ? local.remoteDtmfPt : 101);
        s << "\r\n";
    }
    s << "c=IN IP4 " << addr << "\r\na=mid:0\r\n";
    if (media == MediaType::AppSharing) {
        // Our association always listens on its own port; the codec's pt is the peer's.
        s << "a=sctp-port:5000\r\na=max-message-size:65536\r\n";
    }
    else {
        s << "a=sendrecv\r\n";
        for (Codec* k = local.codecs.first; k; k = k->next) {
            const SdpCodec* name = SdpName(k->coder);
            if (!name) continue;
            int pt = CodecPayloadType(k);
            s << "a=rtpmap:" << pt << " " << name->name << "/" << name->rate;
            if (name->channels) s << "/" << name->channels;
            s << "\r\n";
            if (name->fmtp) s << "a=fmtp:" << pt << " " << name->fmtp << ";profile-level-id=42e01f;level-asymmetry-allowed=1\r\n";
            // Video: the loss feedback our session reads.
            if (media != MediaType::Audio)
                s << "a=rtcp-fb:" << pt << " nack\r\na=rtcp-fb:" << pt << " nack pli\r\na=rtcp-fb:" << pt << " ccm fir\r\n";
        }
        if (media == MediaType::Audio) {
            int dtmf = local.remoteDtmfPt ? local.remoteDtmfPt : 101;
            s << "a=rtpmap:" << dtmf << " telephone-event/8000\r\na=fmtp:" << dtmf << " 0-15\r\n";
        }
    }
    if (const MediaIceConfig* ice = local.ice) {
        if (ice->rtcpMux && media != MediaType::AppSharing) s << "a=rtcp-mux\r\n";
        if (ice->usr) s << "a=ice-ufrag:" << ice->usr << "\r\n";
        if (ice->pwd) s << "a=ice-pwd:" << ice->pwd << "\r\n";
        if (ice->fingerprint && *ice->fingerprint) s << "a=fingerprint:sha-256 " << ColonHex(ice->fingerprint) << "\r\n";
        for (IceCandidate* c = ice->candidates.first; c; c = c->next) {
            const char* type = c->type == ICE_CANDIDATE_SRFLX ? "srflx" : c->type == ICE_CANDIDATE_RELAY ? "relay" : "host";
            if (c->type != ICE_CANDIDATE_HOST && c->type != ICE_CANDIDATE_SRFLX && c->type != ICE_CANDIDATE_RELAY) continue;
            const char* foundation = c->foundation ? c->foundation : "1";
            auto line = [&](int component, u16 port, u32 prio, u16 rport) {
                s << "a=candidate:" << foundation << " " << component << " udp " << prio << " " << c->addr << " " << port
                  << " typ " << type;
                if (c->r_addr) s << " raddr " << c->r_addr << " rport " << rport;
                s << "\r\n";
            };
            line(1, c->rtp, c->rtp_prio, c->r_rtp);
            if (!ice->rtcpMux && c->rtcp) line(2, c->rtcp, c->rtcp_prio, c->r_rtcp);
        }
        s << "a=end-of-candidates\r\n";
    }
    if (setup >= 1 && setup <= 4) s << "a=setup:" << setupNames[setup] << "\r\n";
    return s.str();
}

int SdpOtherSetup(int setup)
{
    return setup == SDP_SETUP_ACTIVE ? SDP_SETUP_PASSIVE : setup == SDP_SETUP_PASSIVE ? SDP_SETUP_ACTIVE : setup;
}

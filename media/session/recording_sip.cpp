#include "media/session/recording_sip.h"

#include <cstring>

#include "media/media_names.h"
#include "sdk/common/text/str_format.h"

namespace {

// The domain of the synthetic SIP addresses.
const char kDomain[] = "recording.invalid";
const char kSdp[] = "v=0\no=- 1 1 IN IP4 %A\ns=-\nc=IN IP4 %A\nt=0 0\nm=audio %u RTP/AVP %u";

struct Row {
    const char* startLine;  // %s: the request URI's domain
    bool localVia;
    const char* branch;
    bool toTag;
    const char* cseq;
    const char* contactUser;
    bool maxForwards;
};

// One row per message, in the order of RecordingSip.
const Row kRows[] = {
    {"INVITE sip:100@%s SIP/2.0", true, "B89D3277", false, "372 INVITE", "100", true},
    {"SIP/2.0 200 OK", false, "B89D3277", true, "372 INVITE", "200", false},
    {"ACK sip:100@%s SIP/2.0", true, "B89D3278", true, "372 ACK", "100", true},
    {"BYE sip:100@%s SIP/2.0", true, "C898346E", true, "13 BYE", "100", true},
    {"SIP/2.0 200 OK", false, "C898346E", true, "13 BYE", "200", false},
};

size_t Sdp(const RecordingCall& c, bool offer, char* out, size_t size)
{
    const byte* ip = offer ? c.localIp : c.remoteIp;
    u16 port = offer ? kRecordingLocalRtpPort : kRecordingRemoteRtpPort;
    u16 dtmf = offer ? c.localDtmfPt : c.remoteDtmfPt;
    int n = str_snprintf(out, (int)size, kSdp, ip, ip, (unsigned)port, (unsigned)c.mediaPt);
    if (dtmf) n += str_snprintf(out + n, (int)size - n, " %u", (unsigned)dtmf);
    n += str_snprintf(out + n, (int)size - n, "\n");
    if ((c.coder == CODEC_OPUS_NB || c.coder == CODEC_OPUS_WB) && c.mediaPt)
        n += str_snprintf(out + n, (int)size - n, "a=rtpmap:%u opus/48000/2\n", (unsigned)c.mediaPt);
    if (dtmf) n += str_snprintf(out + n, (int)size - n, "a=rtpmap:%u telephone-event/8000\n", (unsigned)dtmf);
    return (size_t)n + 1 < size ? (size_t)n : 0;
}

}  // namespace

bool RecordingSipFromCaller(RecordingSip message)
{
    return kRows[(int)message].localVia;
}

size_t FormatRecordingSip(RecordingSip message, const RecordingCall& c, char* out, size_t size)
{
    const Row& row = kRows[(int)message];
    char body[512] = "";
    size_t bodyLen = 0;
    if (message == RecordingSip::Invite || message == RecordingSip::InviteOk) {
        bodyLen = Sdp(c, message == RecordingSip::Invite, body, sizeof body);
        if (!bodyLen) return 0;
    }
    char start[64];
    str_snprintf(start, sizeof start, row.startLine, kDomain);
    int n = str_snprintf(out, (int)size,
                         "%s\nVia: SIP/2.0/UDP %A;branch=z9hG4bK-%s;rport\nFrom: <sip:100@%s>;tag=3002661604\n"
                         "To: <sip:200@%s>%s\nCall-ID: 1\nCSeq: %s\nContact: <sip:%s@%s>\nContent-Length: %u\n",
                         start, row.localVia ? c.localIp : c.remoteIp, row.branch, kDomain, kDomain,
                         row.toTag ? ";tag=3424734827" : "", row.cseq, row.contactUser, kDomain, (unsigned)bodyLen);
    if (bodyLen) n += str_snprintf(out + n, (int)size - n, "Content-Type: application/sdp\n");
    if (row.maxForwards) n += str_snprintf(out + n, (int)size - n, "Max-Forwards: 70\n");
    n += str_snprintf(out + n, (int)size - n, "\n%s", body);
    return (size_t)n + 1 < size ? (size_t)n : 0;
}

bool FormatRecordingUrl(char* out, size_t size, const char* url, const byte guid[16], u64 unixSeconds,
                        const char* sipName)
{
    if (!url || !guid || !size) return false;
    size_t len = strlen(url);
    const char* scheme = strstr(url, "//");
    if (!scheme || (len >= 2 && !strcmp(url + len - 2, "//"))) return false;
    while (len && url[len - 1] == '/') len--;
    static const byte kMachine[6] = {0x02, 0, 0, 0, 0, 0};
    bool named = sipName && *sipName;
    int n = str_snprintf(out, (int)size, "%.*s/%32H-%12H-%llu-%s%E.pcap", (int)len, url, guid, kMachine,
                         (unsigned long long)unixSeconds, named ? "-" : "", named ? sipName : "");
    // A text cut short (a hex field that did not fit stops the formatting) lacks the ending.
    return (size_t)n + 1 < size && n >= 5 && !strcmp(out + n - 5, ".pcap");
}

const char* RecordingUrlPath(const char* url)
{
    const char* host = strstr(url, "//");
    const char* path = host ? strchr(host + 2, '/') : nullptr;
    return path ? path : "/";
}

#include "media/session/local_codecs.h"

#include "sdk/common/text/str_dup.h"

namespace {

int AssignedPayloadType(vstd::list<CodecAssignments>* assignments, int coder)
{
    if (!assignments) return 0;
    for (CodecAssignments* a = assignments->first; a; a = a->next)
        if (a->coder == coder) return a->pt;
    return 0;
}

void Append(MediaConfig* local, const LocalCodecOptions& o, int coder, int number)
{
    Codec* c = new Codec();
    c->coder = coder;
    c->number = number;
    c->recv = o.mediaType == MediaType::AppSharing ? 1024 : 0;
    c->addr = str_dup(o.addr);
    c->port = o.port;
    c->pt = AssignedPayloadType(o.assignments, coder);
    local->codecs.push_back(c);
}

}  // namespace

void AppendLocalCodecs(MediaConfig* local, UMedia* user, const LocalCodecOptions& o)
{
    if (o.mediaType == MediaType::Audio && o.recordRtpStream) {
        Append(local, o, user->AvailableAudioCoder(3), 3);
        return;
    }
    int n = MediaAvailableCoders(user, o.mediaType);
    for (int i = 0; i < n; i++) Append(local, o, MediaAvailableCoder(user, o.mediaType, i), i);
}

#include "media/media_names.h"

#include <cstring>

#include "media/codec_facts.h"
#include "media/media_config.h"

namespace {

struct CandidateEntry {
    int type;
    const char* text;
};

// Ends with type -1.
const CandidateEntry kCandidates[] = {
    {0, "HOST"},
    {1, "SRFLX"},
    {3, "RELAY"},
    {4, "HOST-TCP-PASSIVE"},
    {5, "HOST-TCP-ACTIVE"},
    {6, "HOST-TCP-SO"},
    {7, "SRFLX-TCP-PASSIVE"},
    {8, "SRFLX-TCP-ACTIVE"},
    {9, "SRFLX-TCP-SO"},
    {10, "RELAY-TCP-PASSIVE"},
    {11, "RELAY-TCP-ACTIVE"},
    {12, "RELAY-TCP-SO"},
    {-1, nullptr},
};

} // namespace

const char* MediaTypeName(MediaType type)
{
    switch (type) {
    case MediaType::Audio: return "AUDIO";
    case MediaType::Video: return "VIDEO";
    case MediaType::Video2: break;
    case MediaType::AppSharing: return "APPSHARING";
    }
    return "";
}

const char* CodecName(int coder)
{
    const CodecFacts* c = CodecFactsOf(coder);
    return c ? c->name : nullptr;
}

const char* CodecName2(int coder)
{
    const CodecFacts* c = CodecFactsOf(coder);
    return c ? c->name2 : nullptr;
}

int CodecByName(const char* name)
{
    for (const CodecFacts& c : CodecTable())
        if (name && c.name && !strcmp(c.name, name)) return c.number;
    return 0;
}

int CodecByName2(const char* name)
{
    for (const CodecFacts& c : CodecTable())
        if (name && !strcmp(c.name2, name)) return c.number;
    return 0;
}

int CodecDefaultPt(int coder)
{
    const CodecFacts* c = CodecFactsOf(coder);
    return c ? c->defaultPt : 0;
}

int CodecPayloadType(const Codec* codec)
{
    return codec->pt ? codec->pt : CodecDefaultPt(codec->coder);
}

int CodecMediaType(int coder)
{
    const CodecFacts* c = CodecFactsOf(coder);
    return c ? ToInt(c->media) : -1;
}

const char* IceCandidateTypeName(int type)
{
    for (const CandidateEntry* e = kCandidates; e->type != -1; e++)
        if (e->type == type) return e->text;
    return nullptr;
}

int IceCandidateTypeByName(const char* name)
{
    const CandidateEntry* e = kCandidates;
    for (; e->type != -1; e++)
        if (name && !strcmp(e->text, name)) break;
    return e->type;
}

const char* DtlsRoleName(int role)
{
    static const char* const names[] = {"none", "active", "passive", "actpass", "holdconn"};
    return role >= 0 && role < 5 ? names[role] : nullptr;
}

const char* MediaConnectResultText(int result)
{
    static const char* const texts[] = {nullptr,         "IceFailed",      "DtlsFailed",   "SctpFailed", "NoCoder",
                                        "UnknownCoder", "NoRemoteConfig", "MessageError", "NotReachable"};
    return result >= 0 && result < 9 ? texts[result] : nullptr;
}

#include "media/media_names.h"

#include <cstring>

#include "media/media_config.h"

namespace {

struct CodecEntry {
    int number;
    const char* name;
    const char* name2;
    int defaultPt;
};

// Ends with number 0 and no names.
const CodecEntry kCodecs[] = {
    {1, "G711A", "G711_A", 8},       {2, "G711u", "G711_u", 0},      {3, "G723-53", "G723_53", 4},
    {4, "G723-63", "G723_63", 4},    {5, "G729", "G729", 18},        {6, "G729A", "G729A", 18},
    {7, "G729B", "G729B", 18},       {8, "G729AB", "G729AB", 18},    {9, "G726-40", "G726_40", 2},
    {10, "G726-32", "G726_32", 2},   {11, "G726-24", "G726_24", 2},  {12, "G726-16", "G726_16", 2},
    {13, "GSM", "GSM", 3},           {14, "DVI4", "DVI4", 5},        {15, "LPC", "LPC", 7},
    {16, "L16", "L16", 10},          {17, "ILBC", "ILBC", 0},        {18, "SPEEX", "SPEEX", 0},
    {19, "DTMF", "DTMF", 101},       {20, "CN", "CN", 19},           {21, "RED", "RED", 0},
    {22, "G722", "G722", 9},         {23, "G7221", "G7221", 0},      {24, "XPARENT", "XPARENT", 0},
    {25, "OPUS-NB", "OPUS_NB", 109}, {26, "OPUS-WB", "OPUS_WB", 109}, {27, "AMR-WB", "AMR_WB", 110},
    {128, "H264", "H264", 102},      {129, "VP8", "VP8", 107},       {130, "VP9", "VP9", 108},
    {131, "AV1", "AV1", 35},         {192, "JRFB", "JRFB", 5000},    {193, nullptr, "JRFB2", 5000},
    {194, nullptr, "VIDEO_CODER", 5000}, {0, nullptr, nullptr, 0},
};

const CodecEntry* codecEntry(int coder)
{
    for (const CodecEntry* e = kCodecs; e->number; e++)
        if (e->number == coder) return e;
    return nullptr;
}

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

const char* MediaTypeName(int type)
{
    switch (type) {
    case MEDIA_TYPE_AUDIO: return "AUDIO";
    case MEDIA_TYPE_VIDEO: return "VIDEO";
    case MEDIA_TYPE_APPSHARING: return "APPSHARING";
    }
    return "";
}

const char* CodecName(int coder)
{
    const CodecEntry* e = codecEntry(coder);
    return e ? e->name : nullptr;
}

const char* CodecName2(int coder)
{
    const CodecEntry* e = codecEntry(coder);
    return e ? e->name2 : nullptr;
}

int CodecByName(const char* name)
{
    const CodecEntry* e = kCodecs;
    for (; e->number; e++)
        if (name && e->name && !strcmp(e->name, name)) break;
    return e->number;
}

int CodecByName2(const char* name)
{
    const CodecEntry* e = kCodecs;
    for (; e->number; e++)
        if (name && !strcmp(e->name2, name)) break;
    return e->number;
}

int CodecDefaultPt(int coder)
{
    const CodecEntry* e = codecEntry(coder);
    return e ? e->defaultPt : 0;
}

int CodecPayloadType(const Codec* codec)
{
    return codec->pt ? codec->pt : CodecDefaultPt(codec->coder);
}

int CodecMediaType(int coder)
{
    if (!codecEntry(coder)) return -1;
    if (coder < 128) return MEDIA_TYPE_AUDIO;
    if (coder < 192) return MEDIA_TYPE_VIDEO;
    return MEDIA_TYPE_APPSHARING;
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

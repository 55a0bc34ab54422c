#include "remote_services/messages/remote_codec_names.h"

#include "media/codec_facts.h"
#include "media/media_names.h"
#include "sdk/common/log/debug_assert.h"
#include "sdk/common/text/str_compare.h"

namespace {

// The list is defined before its elements, so that at exit the elements leave it first.
vstd::list<CodecAssignments> assignments;
// Each is given its codec's default payload type when the list is filled.
CodecAssignments assignmentEntries[] = {
    {CODEC_G711A, 0}, {CODEC_G711U, 0}, {CODEC_G722, 0}, {CODEC_OPUS_NB, 0}, {CODEC_OPUS_WB, 0},
    {CODEC_G729, 0},  {CODEC_G729A, 0}, {CODEC_G729B, 0}, {CODEC_G729AB, 0}, {CODEC_VP8, 0},
    {CODEC_VP9, 0},   {CODEC_AV1, 0},   {CODEC_H264, 0},
};

const int audioCoders[] = {CODEC_OPUS_WB, CODEC_G722,   CODEC_OPUS_NB, CODEC_G711A, CODEC_G711U,
                           CODEC_G729,    CODEC_G729A,  CODEC_G729B,   CODEC_G729AB, CODEC_DTMF};
const int videoCoders[] = {CODEC_VP8, CODEC_H264};

}  // namespace

int CoderNumberFromName(const char* name)
{
    if (!name) return 0;
    if (!str::ascii_casecmp(name, "G711_A")) return CODEC_G711A;
    if (!str::ascii_casecmp(name, "G711_U")) return CODEC_G711U;
    for (const CodecFacts& c : CodecTable())
        if (c.number != CODEC_JRFB && c.name && !str::ascii_casecmp(name, c.name)) return c.number;
    return 0;
}

const char* CoderNameFromNumber(int number)
{
    return CodecName(number);
}

int DefaultPayloadType(int number)
{
    return CodecDefaultPt(number);
}

vstd::list<CodecAssignments>* RemoteCodecAssignments()
{
    return &assignments;
}

void RemoteCodecAssignmentsFill()
{
    if (assignments.first) return;
    for (CodecAssignments& a : assignmentEntries) {
        a.pt = CodecDefaultPt(a.coder);
        assignments.push_back(&a);
    }
}

int AvailableAudioCoder(int index)
{
    if (index < 0 || index >= AvailableAudioCoders()) ASSERT("Out of range!");
    return audioCoders[index];
}

int AvailableAudioCoders()
{
    return (int)(sizeof(audioCoders) / sizeof(audioCoders[0]));
}

int AvailableVideoCoder(int index)
{
    if (index < 0 || index >= AvailableVideoCoders()) ASSERT("Out of range!");
    return videoCoders[index];
}

int AvailableVideoCoders()
{
    return (int)(sizeof(videoCoders) / sizeof(videoCoders[0]));
}

int AvailableAppSharingCoder(int index)
{
    return CODEC_JRFB;
}

int AvailableAppSharingCoders()
{
    return 0;
}

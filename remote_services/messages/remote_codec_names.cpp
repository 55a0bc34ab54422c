#include "remote_services/messages/remote_codec_names.h"

#include <deque>

#include "media/codec_facts.h"
#include "media/media_names.h"
#include "sdk/common/log/debug_assert.h"
#include "sdk/common/text/str_compare.h"

namespace {

// The list is defined before its elements, so that at exit the elements leave it first.
vstd::list<CodecAssignments> assignments;
// The table's assignments of the link in their order, each with its codec's default payload type;
// a deque, as the list holds its elements where they are.
std::deque<CodecAssignments> assignmentEntries;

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
    for (int i = 0; i < LinkAssignedCoders(); i++) {
        const int coder = LinkAssignedCoder(i);
        assignments.push_back(&assignmentEntries.emplace_back(coder, CodecDefaultPt(coder)));
    }
}

int AvailableAudioCoder(int index)
{
    if (index < 0 || index >= AvailableAudioCoders()) ASSERT("Out of range!");
    return OfferedCoder(MediaType::Audio, index, CodecList::Link);
}

int AvailableAudioCoders()
{
    return OfferedCoders(MediaType::Audio, CodecList::Link);
}

int AvailableVideoCoder(int index)
{
    if (index < 0 || index >= AvailableVideoCoders()) ASSERT("Out of range!");
    return OfferedCoder(MediaType::Video, index, CodecList::Link);
}

int AvailableVideoCoders()
{
    return OfferedCoders(MediaType::Video, CodecList::Link);
}

int AvailableAppSharingCoder(int index)
{
    return CODEC_JRFB;
}

int AvailableAppSharingCoders()
{
    return 0;
}

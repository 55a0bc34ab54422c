// Outside URLs and query strings: the iterator stays inside the text, the splitting stays
// inside its buffer and entries, and composing stays inside its room.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/common/http/driver/url_parts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    unsigned room = data[0] % 64 + 1;
    std::string text((const char*)data + 1, size - 1);
    std::string copy = text;
    const char* end = copy.c_str() + strlen(copy.c_str());
    QueryIterator it;
    for (char** pair = it.first(copy.data()); pair; pair = it.next()) {
        if (pair[0] < copy.data() || pair[1] > end) abort();
    }

    UrlParts parts;
    if (!UrlParse(&parts, text.c_str())) return 0;
    std::vector<char> out(room + 1, (char)0xA5);
    char* entries[8];
    int count = 8;
    UrlPathSegments(&parts, out.data(), room, &count, entries);
    if (count < 0 || count > 8 || out[room] != (char)0xA5) abort();
    count = 8;
    UrlQueryPairs(&parts, out.data(), room, &count, entries);
    if (count < 0 || count > 8 || out[room] != (char)0xA5) abort();
    char* term = UrlCompose(&parts, out.data(), room, 0x7FF);
    if (term < out.data() || term > out.data() + room - 1 || *term || out[room] != (char)0xA5) abort();
    return 0;
}

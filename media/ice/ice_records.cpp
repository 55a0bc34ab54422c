#include <cstring>

#include "media/ice/ice_records.h"

namespace {

// Terminates text inside its field of size bytes; false when it had no terminator there.
bool terminate(char* text, size_t size)
{
    if (memchr(text, 0, size)) return true;
    text[size - 1] = 0;
    return false;
}

} // namespace

bool IceCopyText(char out[ICE_MAX_TEXT + 1], const char* text)
{
    if (!text) text = "";
    size_t n = strnlen(text, ICE_MAX_TEXT + 1);
    bool fits = n <= ICE_MAX_TEXT;
    if (!fits) n = ICE_MAX_TEXT;
    memcpy(out, text, n);
    out[n] = 0;
    return fits;
}

bool IceCandidateRecordBound(const IceCandidateRecord* from, IceCandidateRecord* to)
{
    memcpy(to, from, sizeof(*to));
    bool whole = true;
    if (to->count > ICE_MAX_CANDIDATES) {
        to->count = ICE_MAX_CANDIDATES;
        whole = false;
    }
    if (to->fingerprintLen > ICE_MAX_FINGERPRINT) {
        to->fingerprintLen = 0;
        whole = false;
    }
    whole &= terminate(to->usr, sizeof(to->usr));
    whole &= terminate(to->pwd, sizeof(to->pwd));
    for (IceCandidateEntry& e : to->candidates) whole &= terminate(e.foundation, sizeof(e.foundation));
    // Entries beyond the count are not part of the record.
    memset(to->candidates + to->count, 0, sizeof(IceCandidateEntry) * (ICE_MAX_CANDIDATES - to->count));
    return whole;
}

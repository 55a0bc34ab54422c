#include "video/rtp/annex_b.h"

AnnexBSplitter::AnnexBSplitter(const byte* data, size_t len) : data(data), len(len)
{
    size_t at = FindStartCode(0);
    pos = at < len ? at + 3 : len;
}

size_t AnnexBSplitter::FindStartCode(size_t from) const
{
    for (size_t i = from; i + 3 <= len; i++) {
        if (data[i + 2] > 1) {
            i += 2;
            continue;
        }
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) return i;
    }
    return len;
}

bool AnnexBSplitter::Next(const byte** unit, size_t* n)
{
    if (pos >= len) return false;
    size_t next = FindStartCode(pos);
    size_t end = next;
    if (next < len && end > pos && data[end - 1] == 0) end--;
    *unit = data + pos;
    *n = end - pos;
    pos = next < len ? next + 3 : len;
    return true;
}

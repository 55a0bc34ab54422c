#include "media/session/excluded_interfaces.h"

#include <cstdlib>
#include <cstring>

#include "sdk/common/log/debug.h"
#include "sdk/common/text/str_null.h"

void ExcludedInterfaces::Parse(const char* text, const void* owner)
{
    Clear();
    if (!text) return;
    size_t n = strlen(text);
    char* compact = (char*)malloc(n + 1);
    size_t k = 0;
    for (size_t i = 0; i < n; i++)
        if (text[i] != ' ' && text[i] != '\t') compact[k++] = text[i];
    compact[k] = 0;
    if (theDebug)
        theDebug->Printf("Media(%p)::ParseExcludeInterface excludeInterfaces=%s (%s)", owner, compact, text);
    const char* p = compact;
    while (*p && count < maxEntries) {
        const char* end = strchr(p, ',');
        size_t len = end ? (size_t)(end - p) : strlen(p);
        if (!len) break;
        char* entry = (char*)malloc(len + 1);
        memcpy(entry, p, len);
        entry[len] = 0;
        entries[count] = entry;
        if (theDebug)
            theDebug->Printf("Media(%p)::ParseExcludeInterface[%i] exclude interface %s %p (%p)", owner, count, entry,
                             (const void*)entry, (const void*)compact);
        count++;
        if (!end) break;
        p = end + 1;
    }
    free(compact);
}

bool ExcludedInterfaces::Matches(const char* address, const void* owner) const
{
    if (!address || !*address) return false;
    size_t len = strlen(address);
    for (int i = 0; i < count; i++) {
        size_t e = strlen(entries[i]);
        if (strncmp(entries[i], address, e < len ? e : len)) continue;
        if (theDebug) theDebug->Printf("Media(%p)::ExcludeMediaInterface %s", owner, address);
        return true;
    }
    return false;
}

void ExcludedInterfaces::Clear()
{
    for (int i = 0; i < count; i++) {
        free(entries[i]);
        entries[i] = nullptr;
    }
    count = 0;
}

#include "media/session/server_list.h"

#include <cstdlib>
#include <cstring>

bool ParseServerEntry(const char* entry, size_t length, ServerEntry* out)
{
    *out = ServerEntry();
    while (length && *entry == ' ') {
        entry++;
        length--;
    }
    size_t from = 0;
    if (length && entry[0] == '[') {
        const char* close = (const char*)memchr(entry, ']', length);
        from = close ? (size_t)(close - entry) : length;
    }
    const char* colon = from < length ? (const char*)memchr(entry + from, ':', length - from) : nullptr;
    size_t hostEnd = colon ? (size_t)(colon - entry) : length;
    if (hostEnd == 0) return false;
    unsigned long port = 0;
    if (colon) {
        std::string digits(colon + 1, length - hostEnd - 1);
        port = strtoul(digits.c_str(), nullptr, 0);
    }
    out->host.assign(entry, hostEnd);
    out->port = port && port <= 0xFFFF ? (u16)port : SERVER_DEFAULT_PORT;
    return true;
}

void ParseStunServerList(const char* list, ServerEntry out[4])
{
    for (int i = 0; i < 4; i++) out[i] = ServerEntry();
    if (!list) return;
    const char* semicolon = strchr(list, ';');
    size_t lengths[2] = {semicolon ? (size_t)(semicolon - list) : strlen(list), semicolon ? strlen(semicolon + 1) : 0};
    const char* parts[2] = {list, semicolon ? semicolon + 1 : nullptr};
    for (int part = 0; part < 2; part++) {
        if (!parts[part]) continue;
        const char* comma = (const char*)memchr(parts[part], ',', lengths[part]);
        size_t first = comma ? (size_t)(comma - parts[part]) : lengths[part];
        ParseServerEntry(parts[part], first, &out[part * 2]);
        if (comma) ParseServerEntry(comma + 1, lengths[part] - first - 1, &out[part * 2 + 1]);
    }
}

namespace {

void turnEntry(const char* at, size_t length, ServerEntry* out)
{
    const char* query = (const char*)memchr(at, '?', length);
    bool tcp = false;
    if (query) {
        std::string rest(query, length - (size_t)(query - at));
        tcp = rest.find("tcp") != std::string::npos;
        length = (size_t)(query - at);
    }
    if (ParseServerEntry(at, length, out)) out->tcp = tcp;
}

} // namespace

bool ParseTurnServerList(const char* list, ServerEntry* first, ServerEntry* second)
{
    *first = ServerEntry();
    *second = ServerEntry();
    if (!list) return false;
    const char* comma = strchr(list, ',');
    turnEntry(list, comma ? (size_t)(comma - list) : strlen(list), first);
    if (!comma) return false;
    turnEntry(comma + 1, strlen(comma + 1), second);
    return true;
}

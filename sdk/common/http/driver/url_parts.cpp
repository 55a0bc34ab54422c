#include "sdk/common/http/driver/url_parts.h"
#include "sdk/common/text/str_hex.h"

#include <cstring>

char** QueryIterator::first(char* text)
{
    this->text = text;
    name = value = nullptr;
    cursor = text;
    char* question = text ? strchr(text, '?') : nullptr;
    if (question) {
        cursor = question + 1;
        char* hash = strchr(cursor, '#');
        if (hash) *hash = 0;
    }
    return next();
}

char** QueryIterator::next()
{
    char* eq = cursor ? strchr(cursor, '=') : nullptr;
    if (!eq) {
        name = value = nullptr;
        return nullptr;
    }
    name = cursor;
    *eq = 0;
    value = eq + 1;
    if (*value) {
        char* amp = strchr(value, '&');
        if (amp) *amp = 0;
        cursor = amp ? amp + 1 : nullptr;
        str::url_decode_inplace(value);
    }
    else {
        // Nothing behind an empty value can be told from it: the next call ends.
        cursor = value;
    }
    return &name;
}

char** QueryIterator::current()
{
    return name && value ? &name : nullptr;
}

char** QueryIterator::clear()
{
    name = value = nullptr;
    return nullptr;
}

bool UrlIsNumericHost(const char* text)
{
    for (const char* p = text ? text : ""; *p && *p != '/' && *p != ':'; p++) {
        if (*p != '.' && (*p < '0' || *p > '9')) return false;
    }
    return true;
}

bool UrlPathSegments(const UrlParts* parts, char* out, unsigned size, int* count, char** entries)
{
    if (!parts || !count || *count <= 0) return false;
    int room = *count;
    *count = 0;
    if (!parts->path.present()) return true;
    const char* begin = parts->path.begin;
    if (begin < parts->path.end && *begin == '/') begin++;
    size_t len = (size_t)(parts->path.end - begin);
    if (!out || len >= size) return false;
    memcpy(out, begin, len);
    out[len] = 0;
    // The directory ends with its last slash: every slash closes one segment.
    char* piece = out;
    for (char* slash; (slash = strchr(piece, '/')) != nullptr; piece = slash + 1) {
        if (*count >= room) return false;
        *slash = 0;
        entries[(*count)++] = piece;
    }
    return true;
}

bool UrlQueryPairs(const UrlParts* parts, char* out, unsigned size, int* count, char** entries)
{
    if (!parts || !count || *count <= 0) return false;
    int room = *count;
    *count = 0;
    if (!parts->query.present()) return true;
    size_t len = parts->query.length();
    if (!out || len >= size) return false;
    memcpy(out, parts->query.begin, len);
    out[len] = 0;
    char* piece = out;
    for (char* eq; (eq = strchr(piece, '=')) != nullptr;) {
        if (*count >= room) return false;
        *eq = 0;
        entries[(*count)++] = piece;
        char* value = eq + 1;
        char* amp = strchr(value, '&');
        if (*count >= room) return false;
        entries[(*count)++] = value;
        if (!amp) break;
        *amp = 0;
        piece = amp + 1;
    }
    return true;
}

namespace {

struct ComposeOut {
    char* out;
    unsigned room;   // characters, the terminator not counted
    unsigned n = 0;

    void Put(const char* p, size_t len)
    {
        if (len > room - n) len = room - n;
        memcpy(out + n, p, len);
        n += (unsigned)len;
    }
    void Put(const char* s) { Put(s, strlen(s)); }
    void Put(const UrlSpan& s)
    {
        if (s.present()) Put(s.begin, s.length());
    }
};

}

char* UrlCompose(const UrlParts* parts, char* out, unsigned size, unsigned flags)
{
    if (!out || !size) return out;
    ComposeOut o{out, size - 1};
    if (parts) {
        const UrlSpan& host = parts->addressHost.present() ? parts->addressHost : parts->nameHost;
        if (flags & URL_SCHEME) o.Put(parts->scheme);
        if (flags & URL_SLASHES) {
            // The colon belongs to a scheme: a relative reference gets none.
            if ((flags & URL_SCHEME) && parts->scheme.present()) o.Put(":");
            o.Put(parts->slashes);
        }
        if (flags & URL_USER) o.Put(parts->user);
        if (flags & URL_PASSWORD) {
            if ((flags & URL_USER) && parts->password.present()) o.Put(":");
            o.Put(parts->password);
        }
        if (flags & URL_HOST) {
            bool credential = ((flags & URL_USER) && parts->user.present()) || ((flags & URL_PASSWORD) && parts->password.present());
            if (host.present() && credential) o.Put("@");
            o.Put(host);
        }
        if (flags & URL_PORT) {
            if ((flags & URL_HOST) && parts->port.present()) o.Put(":");
            o.Put(parts->port);
        }
        if (flags & URL_PARAMS) {
            if ((flags & URL_HOST) && parts->params.present()) o.Put(";");
            o.Put(parts->params);
        }
        if (flags & URL_PATH) o.Put(parts->path);
        if (flags & URL_FILE) o.Put(parts->file);
        // The query goes before the fragment: behind a '#' it would become part of the fragment.
        if (flags & URL_QUERY) {
            if ((flags & URL_FILE) && parts->query.present()) o.Put("?");
            o.Put(parts->query);
        }
        if (flags & URL_FRAGMENT) {
            if ((flags & URL_FILE) && parts->fragment.present()) o.Put("#");
            o.Put(parts->fragment);
        }
    }
    out[o.n] = 0;
    return out + o.n;
}

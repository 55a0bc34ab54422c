#include "sdk/common/http/url.h"

#include <cstring>
#include <initializer_list>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

void Begin(UrlSpan& s, const char* p)
{
    s.begin = p;
    s.end = nullptr;
}

void Close(UrlSpan& s, const char* p)
{
    if (s.begin && !s.end) s.end = p;
}

void Set(UrlSpan& s, const char* begin, const char* end)
{
    s.begin = begin;
    s.end = end;
}

// An IP literal starts with a bracket, or is a digit followed by digits and dots only up to
// a ":", a "/" or the end.
bool IsAddressHost(const char* p, const char* end)
{
    if (p < end && *p == '[') return true;
    if (p >= end || !IsDigit(*p)) return false;
    for (; p < end && *p != ':' && *p != '/'; p++) {
        if (!IsDigit(*p) && *p != '.') return false;
    }
    return true;
}

UrlSpan* Host(UrlParts* parts)
{
    if (parts->nameHost.present()) return &parts->nameHost;
    if (parts->addressHost.present()) return &parts->addressHost;
    return nullptr;
}

// user[:password]@host: the last "@" in the host part, even as its last character, so that no
// piece of the user information stays in the host (a name the log and the resolver see).
void SplitUserInfo(UrlParts* parts)
{
    UrlSpan* host = Host(parts);
    if (!host) return;
    const char* begin = host->begin;
    const char* end = host->end;
    const char* at = nullptr;
    for (const char* p = end; p > begin;) {
        if (*--p == '@') {
            at = p;
            break;
        }
    }
    if (!at) return;
    parts->nameHost.Clear();
    parts->addressHost.Clear();
    // A bracketed literal after the user is still a literal (user@[::1]:80).
    Set(IsAddressHost(at + 1, end) ? parts->addressHost : parts->nameHost, at + 1, end);
    const char* colon = (const char*)memchr(begin, ':', (size_t)(at - begin));
    Set(parts->user, begin, colon ? colon : at);
    if (colon) Set(parts->password, colon + 1, at);
}

// The directory ends with the last slash before the query or fragment; the rest is the file.
void SplitPath(UrlParts* parts, const char* end)
{
    if (!parts->path.present()) return;
    const char* fileEnd = end;
    if (parts->query.present() && parts->query.begin - 1 < fileEnd) fileEnd = parts->query.begin - 1;
    if (parts->fragment.present() && parts->fragment.begin - 1 < fileEnd) fileEnd = parts->fragment.begin - 1;
    const char* first = parts->path.begin;
    for (const char* p = fileEnd; p > first;) {
        if (*--p == '/') {
            Set(parts->file, p + 1, fileEnd);
            parts->path.end = p + 1;
            return;
        }
    }
    Set(parts->file, first, fileEnd);
    parts->path.Clear();
}

// host:digits; a "]" ends the search so that a bare IPv6 literal keeps its colons.
void SplitPort(UrlParts* parts)
{
    UrlSpan* host = Host(parts);
    if (!host) return;
    for (const char* p = host->end; p > host->begin;) {
        --p;
        if (*p == ']') return;
        if (*p == ':') {
            if (p != host->begin && p + 1 < host->end && IsDigit(p[1])) {
                Set(parts->port, p + 1, host->end);
                host->end = p;
            }
            return;
        }
    }
}

} // namespace

void UrlSpan::Clear()
{
    begin = nullptr;
    end = nullptr;
}

void UrlParts::Clear()
{
    for (UrlSpan* s : {&scheme, &slashes, &user, &password, &addressHost, &nameHost, &port, &path, &file, &fragment,
                       &query, &params})
        s->Clear();
}

bool UrlParse(UrlParts* parts, const char* url)
{
    parts->Clear();
    if (!url || !*url) return false;
    const char* end = url + strlen(url);
    // Each of these is recognised once; later occurrences are ordinary characters.
    bool schemeDone = false, pathSeen = false, querySeen = false, fragmentSeen = false, paramsSeen = false;
    const char* p = url;
    if (*p == '.' || *p == '/') {
        // A relative reference: no scheme, the path starts here.
        schemeDone = pathSeen = true;
        Begin(parts->path, p);
    }
    for (; p < end; p++) {
        char c = *p;
        if (c == '?' && !querySeen) {
            querySeen = true;
            for (UrlSpan* s : {&parts->path, &parts->nameHost, &parts->addressHost, &parts->params, &parts->fragment})
                Close(*s, p);
            Begin(parts->query, p + 1);
        }
        else if (c == '#' && !fragmentSeen) {
            fragmentSeen = true;
            for (UrlSpan* s : {&parts->path, &parts->nameHost, &parts->addressHost, &parts->params, &parts->query})
                Close(*s, p);
            Begin(parts->fragment, p + 1);
        }
        else if (c == '/' && !pathSeen && !querySeen && !fragmentSeen) {
            // A slash inside the query or fragment does not start a path behind them.
            pathSeen = true;
            for (UrlSpan* s : {&parts->nameHost, &parts->addressHost, &parts->params}) Close(*s, p);
            Begin(parts->path, p);
        }
        else if (c == ':' && !schemeDone && !pathSeen && !querySeen && !fragmentSeen && !paramsSeen) {
            // Only a colon before any other delimiter ends a scheme.
            schemeDone = true;
            if (p + 1 == end) return false;
            Set(parts->scheme, url, p);
            const char* a = p + 1;
            if (*a == '/') {
                const char* s = a++;
                if (*a == '/') a++;
                Set(parts->slashes, s, a);
                if (*a == '/') {
                    // scheme:/// has no authority.
                    pathSeen = true;
                    Begin(parts->path, a);
                    p = a;
                    continue;
                }
            }
            Begin(IsAddressHost(a, end) ? parts->addressHost : parts->nameHost, a);
            p = a - 1;
        }
        else if (c == ';' && !paramsSeen) {
            paramsSeen = true;
            Close(parts->nameHost, p);
            Close(parts->addressHost, p);
            Begin(parts->params, p + 1);
        }
    }
    for (UrlSpan* s : {&parts->path, &parts->nameHost, &parts->addressHost, &parts->params, &parts->query,
                       &parts->fragment})
        Close(*s, end);
    if (!parts->scheme.present() && !pathSeen) {
        // A bare name: the whole text is the path.
        Set(parts->path, url, end);
    }
    SplitUserInfo(parts);
    SplitPath(parts, end);
    SplitPort(parts);
    return true;
}

namespace {

// Every value of the query becomes "****" (a bare item is a value); names stay.
void MaskQuery(std::string& text)
{
    size_t at = text.find('?');
    if (at == std::string::npos) return;
    size_t end = text.find('#', at);
    if (end == std::string::npos) end = text.size();
    for (size_t item = at + 1; item < end;) {
        size_t stop = text.find_first_of("&;#", item);
        if (stop == std::string::npos || stop > end) stop = end;
        size_t eq = text.find('=', item);
        size_t value = eq != std::string::npos && eq < stop ? eq + 1 : item;
        if (stop > value) {
            text.replace(value, stop - value, "****");
            end += value + 4 - stop;
            stop = value + 4;
        }
        item = stop + 1;
    }
}

}  // namespace

std::string UrlForLog(const char* url)
{
    if (!url) return "(null)";
    std::string text(url);
    // The authority: behind "//", or behind the scheme's colon; it ends at a path, query or
    // fragment. Everything in it before its last "@" is user information, however it parses.
    size_t start = text.find("//");
    if (start != std::string::npos) start += 2;
    else if ((start = text.find(':')) != std::string::npos) start += 1;
    else start = 0;
    size_t stop = text.find_first_of("/?#", start);
    if (stop == std::string::npos) stop = text.size();
    size_t at = text.rfind('@', stop == 0 ? 0 : stop - 1);
    if (at != std::string::npos && at >= start && at < stop) text.replace(start, at - start, "****");
    // Query values carry tokens and signatures as often as the authority carries passwords.
    MaskQuery(text);
    return text;
}

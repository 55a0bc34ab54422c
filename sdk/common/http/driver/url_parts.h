#pragma once
// Further operations on URL texts and parsed URLs (UrlParts of UrlParse).
#include "sdk/common/base/types.h"
#include "sdk/common/http/url.h"

// Iterates the name=value pairs of a query in place: it writes terminators into the text and
// URL-decodes values (names stay as they are). A pair is the address of the name pointer with
// the value pointer behind it; it stays valid until the next call.
class QueryIterator {
public:
    // Starts after the first '?' (cutting the text at the '#' behind it), or at the text itself.
    char** first(char* text);
    char** next();
    char** current();
    char** clear();

private:
    char* text = nullptr;
    char* cursor = nullptr;
    char* name = nullptr;
    char* value = nullptr;
};

// Only digits and dots up to the end, a '/' or a ':'; true for an empty text.
bool UrlIsNumericHost(const char* text);
// The directory segments of the path (the last segment not included), copied into out;
// *count is the room for entries in and the entries written out. False when the copy does
// not fit or the entries run out (those written stay).
bool UrlPathSegments(const UrlParts* parts, char* out, unsigned size, int* count, char** entries);
// The query's names and values, in turn, copied into out; not decoded.
bool UrlQueryPairs(const UrlParts* parts, char* out, unsigned size, int* count, char** entries);

// Parts for UrlCompose.
enum : unsigned {
    URL_SCHEME = 0x001,
    URL_SLASHES = 0x002,
    URL_USER = 0x004,
    URL_PASSWORD = 0x008,
    URL_HOST = 0x010,
    URL_PORT = 0x020,
    URL_PATH = 0x040,
    URL_FILE = 0x080,
    URL_FRAGMENT = 0x100,
    URL_QUERY = 0x200,
    URL_PARAMS = 0x400,
};
// The selected parts with their separators, at most size - 1 characters (cut where the room
// ends), terminated; the query before the fragment. Returns the terminator's address.
char* UrlCompose(const UrlParts* parts, char* out, unsigned size, unsigned flags);

// Field lines of a head: splitting, the known fields, the per-name value lists and the
// fields buffer.
#include <cstdlib>
#include <cstring>

#include "sdk/common/http/httplib_parser.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/log/debug_assert.h"
#include "sdk/common/text/str_compare.h"

namespace HTTPLib {

namespace {

bool IsSpace(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Base-10 digits after optional blanks, saturating; *end after the digits.
u64 Decimal(const char* p, const char** end)
{
    while (*p == ' ' || *p == '\t') p++;
    u64 v = 0;
    for (; IsDigit(*p); p++) {
        unsigned d = (unsigned)(*p - '0');
        v = v > (UINT64_MAX - d) / 10 ? UINT64_MAX : v * 10 + d;
    }
    if (end) *end = p;
    return v;
}

bool ContainsNoCase(const char* text, const char* word)
{
    size_t n = strlen(word);
    for (; *text; text++) {
        if (str::n_ascii_casecmp(text, word, (int)n) == 0) return true;
    }
    return false;
}

} // namespace

void HTTPParser::ReadFieldLine()
{
    for (RawLine* line = rawLines; line; line = line->next) {
        char* text = line->text;
        char* colon = strchr(text, ':');
        if (!colon || colon == text) {
            if (theDebug) theDebug->Printf("ERROR: HTTPParser::ReadFieldLine(): malformed field line (%s)", text);
            Fail(400);
            return;
        }
        char* nameEnd = colon;
        while (nameEnd > text && IsSpace(nameEnd[-1])) nameEnd--;
        *nameEnd = 0;
        *colon = 0;
        char* value = colon + 1;
        while (IsSpace(*value)) value++;
        SetKnownField(text, value);
        AddFieldValue(text, value);
    }
}

void HTTPParser::AddFieldValue(char* name, char* value)
{
    HTTPFieldList* entry = FindField(name);
    if (entry) {
        fieldsSize += strlen(value) + 2;
    }
    else {
        entry = (HTTPFieldList*)calloc(1, sizeof(HTTPFieldList));
        if (!entry) ASSERT("HTTPParser::AddFieldValue(): calloc returned nullptr!");
        entry->name = name;
        entry->next = fields;
        fields = entry;
        fieldsSize += strlen(name) + 1 + strlen(value) + 1;
    }
    if (entry->count == entry->capacity) {
        size_t capacity = entry->capacity + 5;
        char** grown = (char**)realloc(entry->values, capacity * sizeof(char*));
        if (!grown) ASSERT("HTTPParser::AddFieldValue(): realloc returned nullptr!");
        entry->values = grown;
        entry->capacity = capacity;
    }
    entry->values[entry->count++] = value;
}

void HTTPParser::SetKnownField(const char* name, char* value)
{
    if (!str::ascii_casecmp(name, "accept-encoding")) {
        if (ContainsNoCase(value, "gzip")) acceptsGzip = true;
    }
    else if (!str::ascii_casecmp(name, "connection")) {
        if (ContainsNoCase(value, "keep-alive")) connection |= CONNECTION_KEEP_ALIVE;
        if (ContainsNoCase(value, "close")) connection |= CONNECTION_CLOSE;
        if (ContainsNoCase(value, "upgrade")) connection |= CONNECTION_UPGRADE;
    }
    else if (!str::ascii_casecmp(name, "content-length")) {
        contentLength = Decimal(value, nullptr);
    }
    else if (!str::ascii_casecmp(name, "content-type")) {
        contentType = value;
    }
    else if (!str::ascii_casecmp(name, "cookie")) {
        cookie = value;
    }
    else if (!str::ascii_casecmp(name, "host")) {
        host = value;
    }
    else if (!str::ascii_casecmp(name, "origin")) {
        origin = value;
    }
    else if (!str::ascii_casecmp(name, "sec-websocket-key")) {
        websocketKey = value;
    }
    else if (!str::ascii_casecmp(name, "sec-websocket-protocol")) {
        websocketProtocol = value;
    }
    else if (!str::ascii_casecmp(name, "sec-websocket-version")) {
        u64 v = Decimal(value, nullptr);
        websocketVersion = v > 0x7FFFFFFF ? 0x7FFFFFFF : (int)v;
    }
    else if (!str::ascii_casecmp(name, "if-none-match")) {
        // An own copy, so that the field's value keeps its quotes.
        const char* v = value[0] == '"' ? value + 1 : value;
        size_t len = strlen(v);
        if (len && v[len - 1] == '"') len--;
        free(ifNoneMatch);
        ifNoneMatch = (char*)malloc(len + 1);
        if (!ifNoneMatch) ASSERT("HTTPParser::SetKnownField(): malloc returned nullptr!");
        memcpy(ifNoneMatch, v, len);
        ifNoneMatch[len] = 0;
    }
    else if (!str::ascii_casecmp(name, "transfer-encoding")) {
        if (ContainsNoCase(value, "gzip")) transferGzip = true;
    }
    else if (!str::ascii_casecmp(name, "upgrade")) {
        if (ContainsNoCase(value, "websocket")) upgradeWebsocket = true;
    }
    else if (!str::ascii_casecmp(name, "range")) {
        if (!strncmp(value, "bytes=", 6) && strchr(value, '-')) ReadRanges(value + 6);
    }
}

void HTTPParser::ReadRanges(const char* p)
{
    for (;;) {
        const char* comma = strchr(p, ',');
        const char* end = comma ? comma : p + strlen(p);
        const char* q = p;
        while (q < end && (*q == ' ' || *q == '\t')) q++;
        if (q == end) {
            // An empty range item, such as after a final comma.
            Fail(400);
            return;
        }
        HTTPRange r;
        r.next = nullptr;
        r.last = 0;
        const char* after;
        if (*q == '-') {
            r.kind = HTTPRange::SUFFIX;
            r.first = Decimal(q + 1, &after);
            if (after == q + 1) after = nullptr;
        }
        else {
            r.first = Decimal(q, &after);
            if (after == q || *after != '-') after = nullptr;
            else if (IsDigit(after[1])) {
                r.kind = HTTPRange::FIRST_LAST;
                r.last = Decimal(after + 1, &after);
            }
            else {
                r.kind = HTTPRange::FROM_FIRST;
                after++;
            }
        }
        while (after && after < end && (*after == ' ' || *after == '\t')) after++;
        // A range item that does not read whole is left out.
        if (after == end) {
            HTTPRange* range = new HTTPRange(r);
            if (rangesTail) rangesTail->next = range;
            else ranges = range;
            rangesTail = range;
            rangeCount++;
        }
        if (!comma) return;
        p = comma + 1;
    }
}

HTTPParser::HTTPFieldList* HTTPParser::FindField(const char* name)
{
    for (HTTPFieldList* f = fields; f; f = f->next) {
        if (!str::ascii_casecmp(f->name, name)) return f;
    }
    return nullptr;
}

bool HTTPParser::IsChunked()
{
    HTTPFieldList* f = FindField("Transfer-Encoding");
    for (size_t i = 0; f && i < f->count; i++) {
        if (!str::ascii_casecmp(f->values[i], "chunked")) return true;
    }
    return false;
}

void HTTPParser::GetFieldsBuffer(char** out, size_t* size)
{
    *out = nullptr;
    *size = 0;
    if (!fields) return;
    char* buffer = (char*)malloc(fieldsSize);
    if (!buffer) ASSERT("HTTPParser::GetFieldsBuffer(): malloc returned nullptr!");
    size_t copied = 0;
    for (HTTPFieldList* f = fields; f; f = f->next) copied = f->CopyFieldsToBuffer(buffer, fieldsSize, copied);
    *out = buffer;
    *size = copied;
}

size_t HTTPParser::HTTPFieldList::CopyFieldsToBuffer(char* buffer, size_t max, size_t copied)
{
    copied = CopyFieldNameToBuffer(buffer, max, copied);
    return CopyFiledValuesToBuffer(buffer, max, copied);
}

size_t HTTPParser::HTTPFieldList::CopyFieldNameToBuffer(char* buffer, size_t max, size_t copied)
{
    size_t len = strlen(name) + 1;
    if (copied + len > max) {
        if (theDebug)
            theDebug->Printf("HTTPLib::HTTPParser::HTTPFieldList::CopyFieldsToBuffer(): copy field name - bytesCopied = "
                             "%llu, but max buffer size = %llu",
                             (unsigned long long)(copied + len), (unsigned long long)max);
        ASSERT("HTTPLib::HTTPParser::HTTPFieldList::CopyFieldsToBuffer(): copy field name - Buffer Overflow");
    }
    memcpy(buffer + copied, name, len);
    return copied + len;
}

size_t HTTPParser::HTTPFieldList::CopyFiledValuesToBuffer(char* buffer, size_t max, size_t copied)
{
    for (size_t i = 0; i < count; i++) {
        if (i > 0) {
            // The NUL of the previous value becomes ", ".
            if (copied + 1 > max) {
                if (theDebug)
                    theDebug->Printf("HTTPLib::HTTPParser::HTTPFieldList::CopyFiledValuesToBuffer(): copy field "
                                     "value[%llu] (add seperator) - bytesCopied = %llu, but max buffer size = %llu",
                                     (unsigned long long)i, (unsigned long long)(copied + 1), (unsigned long long)max);
                ASSERT("HTTPLib::HTTPParser::HTTPFieldList::CopyFiledValuesToBuffer(): copy field value (add "
                       "seperator) - Buffer Overflow");
            }
            buffer[copied - 1] = ',';
            buffer[copied++] = ' ';
        }
        size_t len = strlen(values[i]) + 1;
        if (copied + len > max) {
            if (theDebug)
                theDebug->Printf("HTTPLib::HTTPParser::HTTPFieldList::CopyFiledValuesToBuffer(): copy field value[%llu] "
                                 "- bytesCopied = %llu, but max buffer size = %llu",
                                 (unsigned long long)i, (unsigned long long)(copied + len), (unsigned long long)max);
            ASSERT("HTTPLib::HTTPParser::HTTPFieldList::CopyFiledValuesToBuffer(): copy field value - Buffer Overflow");
        }
        memcpy(buffer + copied, values[i], len);
        copied += len;
    }
    return copied;
}

}

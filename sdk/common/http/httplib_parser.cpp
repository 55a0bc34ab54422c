#include "sdk/common/http/httplib_parser.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "sdk/common/log/debug.h"
#include "sdk/common/log/debug_assert.h"

namespace HTTPLib {

namespace {

const size_t maxFirstLine = 16000;
// The field lines of one head: a peer that sends endless fields is cut off here.
const size_t maxFieldBytes = 65536;
const unsigned maxFieldLines = 256;

// Appends n bytes to a growing NUL-terminated heap text.
void Append(char** buf, size_t* len, size_t* capacity, const void* data, size_t n)
{
    if (*len + n + 1 > *capacity) {
        size_t size = (*len + n + 1) * 2;
        char* grown = (char*)realloc(*buf, size);
        if (!grown) ASSERT("HTTPParser: realloc returned nullptr!");
        *buf = grown;
        *capacity = size;
    }
    memcpy(*buf + *len, data, n);
    *len += n;
    (*buf)[*len] = 0;
}

} // namespace

HTTPParser::HTTPParser()
    : state(STATE_RESET), status(HTTPStatusText::Find(200)), method(0), target(nullptr), query(nullptr),
      firstLineRead(false), version(0), fields(nullptr), fieldsSize(0), acceptsGzip(false), contentLength(0),
      connection(0), contentType(nullptr), cookie(nullptr), host(nullptr), upgradeWebsocket(false), ranges(nullptr),
      rangesTail(nullptr), rangeCount(0), transferGzip(false), websocketKey(nullptr), websocketVersion(0),
      websocketProtocol(nullptr), origin(nullptr), ifNoneMatch(nullptr), result(RESULT_MORE), rawLines(nullptr),
      rawLinesTail(nullptr), partialLine(nullptr), partialLen(0), partialCapacity(0), firstLine(nullptr),
      firstLineLen(0), firstLineCapacity(0), fieldBytes(0), fieldLines(0)
{
    ownStatus = *status;
}

HTTPParser::~HTTPParser()
{
    FreeAll();
    free(partialLine);
    free(firstLine);
}

void HTTPParser::FreeAll()
{
    while (rawLines) {
        RawLine* next = rawLines->next;
        free(rawLines);
        rawLines = next;
    }
    rawLinesTail = nullptr;
    fieldBytes = 0;
    fieldLines = 0;
    while (fields) {
        HTTPFieldList* next = fields->next;
        free(fields->values);
        free(fields);
        fields = next;
    }
    while (ranges) {
        HTTPRange* next = ranges->next;
        delete ranges;
        ranges = next;
    }
    rangesTail = nullptr;
    free(ifNoneMatch);
    ifNoneMatch = nullptr;
}

void HTTPParser::Reset()
{
    FreeAll();
    partialLen = 0;
    firstLineLen = 0;
    if (firstLine) firstLine[0] = 0;
    status = HTTPStatusText::Find(200);
    ownStatus = *status;
    method = 0;
    target = query = nullptr;
    firstLineRead = false;
    version = 0;
    fieldsSize = 0;
    acceptsGzip = false;
    contentLength = 0;
    connection = 0;
    contentType = cookie = host = nullptr;
    upgradeWebsocket = false;
    rangeCount = 0;
    transferGzip = false;
    websocketKey = websocketProtocol = origin = nullptr;
    websocketVersion = 0;
    result = RESULT_MORE;
    state = STATE_RESET;
}

void HTTPParser::Fail(int code)
{
    ownStatus = *HTTPStatusText::Find(code);
    status = &ownStatus;
    state = STATE_ERROR;
    result = RESULT_ERROR;
}

size_t HTTPParser::ReadRequestLine(const byte* data, size_t len, UHTTPRequestCheck* check)
{
    if (state == STATE_RESET || state == STATE_COMPLETE || state == STATE_ERROR) Reset();
    if (!len) return 0;
    size_t used = 0;
    if (!firstLineRead) {
        result = RESULT_MORE;
        const byte* lf = (const byte*)memchr(data, '\n', len);
        size_t take = lf ? (size_t)(lf - data) : len;
        if (firstLineLen + take > maxFirstLine) {
            if (theDebug)
                theDebug->Printf("ERROR: HTTPParser::ReadRequestLine(): line to long (%u bytes)",
                                 (unsigned)(firstLineLen + take));
            Fail(400);
            return 0;
        }
        state = STATE_FIRST_LINE;
        Append(&firstLine, &firstLineLen, &firstLineCapacity, data, take);
        if (!lf) return len;
        used = take + 1;
        if (firstLineLen == 0 || firstLine[firstLineLen - 1] != '\r') {
            if (theDebug) theDebug->Printf("ERROR: HTTPParser::ReadRequestLine(): Found \\n but missing \\r before that.");
            Fail(400);
            return 0;
        }
        firstLine[--firstLineLen] = 0;
        // A NUL inside the line ends it for every later step.
        firstLineLen = strlen(firstLine);
        firstLineRead = true;
        if (!ReadStatusLine() && !ReadMethod(check)) return 0;
        state = STATE_FIELDS;
    }
    used += ReadLine(data + used, len - used);
    if (result == RESULT_MORE) return len;
    if (result == RESULT_ERROR) return 0;
    state = STATE_COMPLETE;
    ReadFieldLine();
    if (state == STATE_ERROR) {
        result = RESULT_ERROR;
        return 0;
    }
    result = RESULT_COMPLETE;
    return used;
}

bool HTTPParser::ReadStatusLine()
{
    // "HTTP/x.y nnn" at least; a shorter line is not a status line.
    if (firstLineLen < 12 || strncmp(firstLine, "HTTP/", 5) != 0) {
        state = STATE_ERROR;
        return false;
    }
    version = (firstLine[5] - '0') * 256 + (firstLine[7] - '0');
    state = STATE_COMPLETE;
    const char* reason = firstLine + 9;
    long code = strtol(reason, nullptr, 10);
    if (code > INT_MAX) code = INT_MAX;
    if (code <= 0) {
        if (theDebug) theDebug->Printf("Unknown HTTP result code (%i) - result line: '%s'\n", (int)code, reason);
        state = STATE_ERROR;
        return false;
    }
    status = HTTPStatusText::Find((int)code);
    if (!status) {
        ownStatus.SetOwned((int)code, reason, strlen(reason));
        status = &ownStatus;
    }
    return true;
}

bool HTTPParser::FieldsFit(size_t more)
{
    if (fieldBytes + more <= maxFieldBytes && fieldLines < maxFieldLines) return true;
    if (theDebug)
        theDebug->Printf("ERROR: HTTPParser::ReadRequestLine(): head too large (more than %u field lines or %u bytes)",
                         maxFieldLines, (unsigned)maxFieldBytes);
    Fail(431);
    return false;
}

size_t HTTPParser::ReadLine(const byte* data, size_t len)
{
    result = RESULT_MORE;
    size_t pos = 0;
    while (pos < len) {
        const byte* lf = (const byte*)memchr(data + pos, '\n', len - pos);
        size_t n = lf ? (size_t)(lf - (data + pos)) : len - pos;
        // The empty line that ends the head always fits.
        if (partialLen + n > 1 && !FieldsFit(partialLen + n + 1)) return 0;
        if (!lf) {
            Append(&partialLine, &partialLen, &partialCapacity, data + pos, len - pos);
            return len;
        }
        if (n == 0 && partialLen == 0 && pos == 0) {
            if (theDebug) theDebug->Printf("HTTPParser found \\n at the begin of a line");
            Fail(400);
            return 0;
        }
        char last = n ? (char)data[pos + n - 1] : (partialLen ? partialLine[partialLen - 1] : 0);
        if (last != '\r') {
            if (theDebug) theDebug->Printf("HTTPParser missing \\r at end of a line");
            Fail(400);
            return 0;
        }
        if (partialLen + n == 1) {
            // The empty line ends the head.
            partialLen = 0;
            result = RESULT_COMPLETE;
            return pos + n + 1;
        }
        if (partialLen) {
            Append(&partialLine, &partialLen, &partialCapacity, data + pos, n);
            AddRawLine((const byte*)partialLine, partialLen - 1);
            partialLen = 0;
        }
        else {
            AddRawLine(data + pos, n - 1);
        }
        pos += n + 1;
    }
    return len;
}

void HTTPParser::AddRawLine(const byte* data, size_t len)
{
    RawLine* line = (RawLine*)malloc(sizeof(RawLine) + len + 1);
    if (!line) ASSERT("HTTPParser::ReadLine(): malloc returned nullptr!");
    line->next = nullptr;
    line->text = (char*)(line + 1);
    memcpy(line->text, data, len);
    line->text[len] = 0;
    fieldBytes += len + 2;
    fieldLines++;
    if (rawLinesTail) rawLinesTail->next = line;
    else rawLines = line;
    rawLinesTail = line;
}

}

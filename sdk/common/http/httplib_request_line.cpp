// The request line of a head: "<method> <target> HTTP/<d>.<d>".
#include <cstring>

#include "sdk/common/http/httplib_method.h"
#include "sdk/common/http/httplib_parser.h"
#include "sdk/common/log/debug.h"

namespace HTTPLib {

namespace {

const size_t maxTarget = 8000;

} // namespace

bool HTTPParser::ReadMethod(UHTTPRequestCheck* check)
{
    // The line is only cut once it has been accepted, so every message shows it whole.
    char* line = firstLine;
    char* space = strchr(line, ' ');
    if (!space) {
        Fail(400);
        return false;
    }
    method = HTTPMethodParse(line, (size_t)(space - line));
    if (!method) {
        if (theDebug) theDebug->Printf("ERROR: HTTPParser::ReadRequestLine(): unknown HTTP method %s", line);
        Fail(400);
        return false;
    }
    char* start = space + 1;
    if (*start != '*' && *start != '/' && *start != 'h' && *start != 'w') {
        if (theDebug) theDebug->Printf("ERROR: HTTPParser::ReadRequestLine(): invalid request target in \"%s\"", line);
        Fail(400);
        return false;
    }
    char* end = strchr(start, ' ');
    if (!end) {
        if (theDebug) theDebug->Printf("ERROR: HTTPParser::ReadRequestLine(): Missing HTTP version part of request line.");
        Fail(400);
        return false;
    }
    char* mark = (char*)memchr(start, '?', (size_t)(end - start));
    if ((size_t)((mark ? mark : end) - start) >= maxTarget) {
        if (theDebug)
            theDebug->Printf("ERROR: HTTPParser::ReadRequestLine(): request target too long (max %u)", (unsigned)maxTarget);
        Fail(414);
        return false;
    }
    if (!CheckVersion(end + 1)) {
        Fail(400);
        return false;
    }
    *space = 0;
    *end = 0;
    target = start;
    if (mark) {
        *mark = 0;
        query = mark + 1;
    }
    if (check && !check->AcceptRequest(this)) {
        state = STATE_ERROR;
        result = RESULT_REFUSED;
        return false;
    }
    state = STATE_FIELDS;
    return true;
}

bool HTTPParser::CheckVersion(const char* v)
{
    if (strncmp(v, "HTTP", 4) != 0) {
        if (theDebug) theDebug->Printf("ERROR: HTTPParser::ReadRequestLine(): expected \"HTTPx.x\", but found \"%s\"", v);
        return false;
    }
    if (v[4] != '/') {
        if (theDebug) theDebug->Printf("ERROR: HTTPParser::ReadRequestLine(): HTTP version number failure. Missing '/'\n");
        return false;
    }
    if (strlen(v + 5) != 3) {
        if (theDebug) theDebug->Printf("ERROR: HTTPParser::ReadRequestLine(): expected HTTP version number not found");
        return false;
    }
    if (v[6] != '.') {
        if (theDebug) theDebug->Printf("ERROR: HTTPParser::ReadRequestLine(): expected \"HTTP/x.x\", but found \"%s\"", v);
        return false;
    }
    if (v[5] < '1' || v[5] > '9' || v[7] < '0' || v[7] > '9') {
        if (theDebug)
            theDebug->Printf("ERROR: HTTPParser::ReadRequestLine(): HTTP version number missmatch (%u.%u)",
                             (unsigned)(byte)(v[5] - '0'), (unsigned)(byte)(v[7] - '0'));
        return false;
    }
    version = (v[5] - '0') * 256 + (v[7] - '0');
    return true;
}

}

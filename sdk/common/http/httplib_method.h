#pragma once
// HTTP method numbers shared by the request builder and the request-line parser.
#include <cstddef>

namespace HTTPLib {

enum {
    HTTP_METHOD_GET = 1,
    HTTP_METHOD_HEAD = 2,
    HTTP_METHOD_POST = 3,
    HTTP_METHOD_PUT = 4,
    HTTP_METHOD_CONNECT = 5,
    HTTP_METHOD_OPTIONS = 6,
    HTTP_METHOD_TRACE = 7,
    HTTP_METHOD_PROPFIND = 8,
    HTTP_METHOD_MKCOL = 9,
    HTTP_METHOD_COPY = 10,
    HTTP_METHOD_MOVE = 11,
    HTTP_METHOD_DELETE = 12,
    HTTP_METHOD_LOCK = 13,
    HTTP_METHOD_UNLOCK = 14,
    HTTP_METHOD_PROPPATCH = 15,
    HTTP_METHOD_SYSCLIENT = 16,
    HTTP_METHOD_PATCH = 17,
};

// The method's text; "NONE" for a number without one.
const char* HTTPMethodName(int method);
// The number of a method that request lines may carry (PATCH is only written), 0 otherwise.
int HTTPMethodParse(const char* word, size_t len);

}

#include "sdk/common/http/httplib_method.h"

#include <cstring>

namespace HTTPLib {

namespace {

const char* const names[] = {"GET",  "HEAD", "POST",   "PUT",  "CONNECT", "OPTIONS",   "TRACE",     "PROPFIND", "MKCOL",
                             "COPY", "MOVE", "DELETE", "LOCK", "UNLOCK",  "PROPPATCH", "SYSCLIENT", "PATCH"};

const int count = (int)(sizeof(names) / sizeof(names[0]));

} // namespace

const char* HTTPMethodName(int method)
{
    return method >= 1 && method <= count ? names[method - 1] : "NONE";
}

int HTTPMethodParse(const char* word, size_t len)
{
    for (int m = HTTP_METHOD_GET; m <= HTTP_METHOD_SYSCLIENT; m++) {
        const char* name = names[m - 1];
        if (strlen(name) == len && memcmp(name, word, len) == 0) return m;
    }
    return 0;
}

}

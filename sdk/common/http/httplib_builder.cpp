#include "sdk/common/http/httplib_builder.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sdk/common/http/httplib_method.h"
#include "sdk/common/log/debug_assert.h"

namespace HTTPLib {

namespace {

std::string_view Text(const char* s)
{
    return s ? std::string_view(s) : std::string_view();
}

} // namespace

HTTPHeaderBuilder::HTTPHeaderBuilder()
    : buffer((char*)malloc(1024)), capacity(1024), length(0), majorVersion(1), minorVersion(1)
{
    if (!buffer) ASSERT("HTTPHeaderBuilder::HTTPHeaderBuilder(): malloc returned nullptr!");
    buffer[0] = 0;
}

HTTPHeaderBuilder::~HTTPHeaderBuilder()
{
    free(buffer);
}

void HTTPHeaderBuilder::Grow(size_t more)
{
    size_t need = length + more;
    if (need <= capacity) return;
    size_t size = (need + 511) / 512 * 512;
    char* grown = (char*)realloc(buffer, size);
    if (!grown) ASSERT("HTTPHeaderBuilder::Grow(): realloc returned nullptr!");
    buffer = grown;
    capacity = size;
}

void HTTPHeaderBuilder::WriteLine(size_t at, std::initializer_list<std::string_view> pieces)
{
    size_t len = 0;
    for (std::string_view p : pieces) len += p.size();
    // The line, its CR LF, the empty line and a NUL.
    Grow(len + 5);
    char* out = buffer + at;
    for (std::string_view p : pieces) {
        memcpy(out, p.data(), p.size());
        out += p.size();
    }
    memcpy(out, "\r\n\r\n", 5);
    length = at + len + 4;
}

void HTTPHeaderBuilder::SetRequestLine(int method, const char* resource)
{
    char version[32];
    snprintf(version, sizeof(version), " HTTP/%u.%u", majorVersion, minorVersion);
    length = 0;
    WriteLine(0, {HTTPMethodName(method), " ", Text(resource), version});
}

void HTTPHeaderBuilder::AddField(const char* name, const char* value)
{
    WriteLine(length >= 2 ? length - 2 : 0, {Text(name), ": ", Text(value)});
}

void HTTPHeaderBuilder::AddLine(const char* line)
{
    WriteLine(length >= 2 ? length - 2 : 0, {Text(line)});
}

void HTTPHeaderBuilder::AddContentType(const char* type)
{
    AddField("Content-Type", type);
}

void HTTPHeaderBuilder::AddContentLength(u64 length)
{
    char digits[24];
    snprintf(digits, sizeof(digits), "%" PRIu64, length);
    AddField("Content-Length", digits);
}

}

#include "sdk/common/http/httplib_status.h"

#include <cstdlib>
#include <cstring>

#include "sdk/common/log/debug_assert.h"

namespace HTTPLib {

HTTPStatus::HTTPStatus() : isStatic(true), code(0), text(nullptr), length(0)
{
}

HTTPStatus::HTTPStatus(int code, const char* text)
    : isStatic(true), code(code), text(const_cast<char*>(text)), length(strlen(text))
{
}

HTTPStatus::HTTPStatus(const HTTPStatus& other) : HTTPStatus()
{
    *this = other;
}

HTTPStatus& HTTPStatus::operator=(const HTTPStatus& other)
{
    if (this == &other) return *this;
    if (other.isStatic) {
        Free();
        isStatic = true;
        code = other.code;
        text = other.text;
        length = other.length;
    }
    else {
        SetOwned(other.code, other.text, other.length);
    }
    return *this;
}

HTTPStatus::~HTTPStatus()
{
    Free();
}

void HTTPStatus::SetOwned(int code, const char* text, size_t len)
{
    char* copy = (char*)malloc(len + 1);
    if (!copy) ASSERT("HTTPStatus::SetOwned(): malloc returned nullptr!");
    memcpy(copy, text, len);
    copy[len] = 0;
    Free();
    isStatic = false;
    this->code = code;
    this->text = copy;
    length = len;
}

void HTTPStatus::Free()
{
    if (!isStatic) free(text);
    isStatic = true;
    text = nullptr;
    length = 0;
}

namespace {

const HTTPStatus table[] = {
    {100, "100 Continue"},
    {101, "101 Switching Protocols"},
    {200, "200 OK"},
    {201, "201 Created"},
    {202, "202 Accepted"},
    {203, "203 Non-Authoritative Information"},
    {204, "204 No Content"},
    {205, "205 Reset Content"},
    {206, "206 Partial Content"},
    {207, "207 Multi-Status"},
    {208, "208 Already Reported"},
    {226, "226 IM Used"},
    {300, "300 Multiple Choices"},
    {301, "301 Moved Permanently"},
    {302, "302 Found"},
    {303, "303 See Other"},
    {304, "304 Not Modified"},
    {305, "305 Use Proxy"},
    {307, "307 Temporary Redirect"},
    {308, "308 Permanent Redirect"},
    {400, "400 Bad Request"},
    {401, "401 Unauthorized"},
    {402, "402 Payment Required"},
    {403, "403 Forbidden"},
    {404, "404 Not Found"},
    {405, "405 Method Not Allowed"},
    {406, "406 Not Acceptable"},
    {407, "407 Proxy Authentication Required"},
    {408, "408 Request Timeout"},
    {409, "409 Conflict"},
    {410, "410 Gone"},
    {411, "411 Length Required"},
    {412, "412 Precondition Failed"},
    {413, "413 Payload Too Large"},
    {414, "414 URI Too Long"},
    {415, "415 Unsupported Media Type"},
    {416, "416 Range Not Satisfiable"},
    {417, "417 Expectation Failed"},
    {418, "418 I'm a teapot"},
    {421, "421 Misdirected Request"},
    {422, "422 Unprocessable Entity"},
    {423, "423 Locked"},
    {424, "424 Failed Dependency"},
    {425, "425 Too Early"},
    {426, "426 Upgrade Required"},
    {428, "428 Precondition Required"},
    {429, "429 Too Many Requests"},
    {431, "431 Request Header Fields Too Large"},
    {451, "451 Unavailable For Legal Reasons"},
    {500, "500 Internal Server Error"},
    {501, "501 Not Implemented"},
    {502, "502 Bad Gateway"},
    {503, "503 Service Unavailable"},
    {504, "504 Gateway Timeout"},
    {505, "505 HTTP Version Not Supported"},
    {506, "506 Variant Also Negotiates"},
    {507, "507 Insufficient Storage"},
    {508, "508 Loop Detected"},
    {509, "509 Bandwidth Limit Exceeded"},
    {510, "510 Not Extended"},
    {511, "511 Network Authentication Required"},
};

} // namespace

const HTTPStatus* HTTPStatusText::Find(int code)
{
    // Ordered by code.
    size_t lo = 0, hi = sizeof(table) / sizeof(table[0]);
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (table[mid].code == code) return &table[mid];
        if (table[mid].code < code) lo = mid + 1;
        else hi = mid;
    }
    return nullptr;
}

}

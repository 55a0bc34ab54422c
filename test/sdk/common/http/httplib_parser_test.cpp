#include "sdk/common/http/httplib_parser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test/sdk/common/logged_lines.h"

using namespace HTTPLib;

namespace {

const std::string response =
    "HTTP/1.1 200 Fine\r\n"
    "Server: test\r\n"
    "Set-Cookie: a=1\r\n"
    "Content-Length:   42\r\n"
    "set-cookie: b=2\r\n"
    "Connection: Keep-Alive, Upgrade\r\n"
    "\r\n";

size_t Feed(HTTPParser& p, const std::string& s, UHTTPRequestCheck* check = nullptr)
{
    return p.ReadRequestLine((const byte*)s.data(), s.size(), check);
}

// Feeds a whole text and expects the outcome; returns the logged lines.
std::vector<std::string> Refused(const std::string& head, int code = 400)
{
    LoggedLines logged;
    HTTPParser p;
    EXPECT_EQ(Feed(p, head), 0u) << head.substr(0, 80);
    EXPECT_EQ(p.result, HTTPParser::RESULT_ERROR) << head.substr(0, 80);
    EXPECT_EQ(p.state, HTTPParser::STATE_ERROR);
    EXPECT_EQ(p.status->code, code) << head.substr(0, 80);
    return logged.Take();
}

bool Logged(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

void ExpectResponseFields(HTTPParser& p)
{
    EXPECT_EQ(p.version, 0x101);
    EXPECT_EQ(p.status->code, 200);
    EXPECT_STREQ(p.status->text, "200 OK");
    EXPECT_EQ(p.contentLength, 42u);
    EXPECT_EQ(p.connection, HTTPParser::CONNECTION_KEEP_ALIVE | HTTPParser::CONNECTION_UPGRADE);
    HTTPParser::HTTPFieldList* cookies = p.FindField("SET-COOKIE");
    ASSERT_NE(cookies, nullptr);
    ASSERT_EQ(cookies->count, 2u);
    EXPECT_STREQ(cookies->name, "Set-Cookie");
    EXPECT_STREQ(cookies->values[0], "a=1");
    EXPECT_STREQ(cookies->values[1], "b=2");
    EXPECT_EQ(p.FindField("Missing"), nullptr);
}

} // namespace

TEST(HTTPParserTest, ByteByByteNeedsMoreUntilTheLastLineFeed)
{
    HTTPParser p;
    for (size_t i = 0; i < response.size(); i++) {
        size_t used = p.ReadRequestLine((const byte*)&response[i], 1, nullptr);
        EXPECT_EQ(used, 1u);
        EXPECT_EQ(p.result, i + 1 < response.size() ? HTTPParser::RESULT_MORE : HTTPParser::RESULT_COMPLETE) << i;
    }
    ExpectResponseFields(p);
}

TEST(HTTPParserTest, SplitAtEveryOffsetLeavesTheBodyToTheCaller)
{
    const std::string body = "0123456789";
    const std::string all = response + body;
    for (size_t cut = 0; cut <= all.size(); cut++) {
        HTTPParser p;
        size_t used = Feed(p, all.substr(0, cut));
        if (cut < response.size()) {
            EXPECT_EQ(used, cut);
            EXPECT_EQ(p.result, HTTPParser::RESULT_MORE);
            used = Feed(p, all.substr(cut));
            EXPECT_EQ(used, response.size() - cut) << cut;
        }
        else {
            EXPECT_EQ(used, response.size()) << cut;
        }
        ASSERT_EQ(p.result, HTTPParser::RESULT_COMPLETE) << cut;
        ExpectResponseFields(p);
    }
}

TEST(HTTPParserTest, ReusedForTheNextHeadAfterCompletionOrError)
{
    HTTPParser p;
    EXPECT_EQ(p.ReadRequestLine(nullptr, 0, nullptr), 0u);
    EXPECT_EQ(p.result, HTTPParser::RESULT_MORE);
    Feed(p, response);
    ASSERT_EQ(p.result, HTTPParser::RESULT_COMPLETE);
    Feed(p, "HTTP/1.0 404 Gone away\r\n\r\n");
    ASSERT_EQ(p.result, HTTPParser::RESULT_COMPLETE);
    EXPECT_EQ(p.version, 0x100);
    EXPECT_STREQ(p.status->text, "404 Not Found");
    EXPECT_EQ(p.fields, nullptr);
    EXPECT_EQ(p.contentLength, 0u);
    Feed(p, "HTTP/1.1 200 OK\n");
    ASSERT_EQ(p.result, HTTPParser::RESULT_ERROR);
    Feed(p, "HTTP/1.1 204 No Content\r\n\r\n");
    EXPECT_EQ(p.result, HTTPParser::RESULT_COMPLETE);
    EXPECT_EQ(p.status->code, 204);
}

TEST(HTTPParserTest, FirstLineLimit)
{
    std::string line = "HTTP/1.1 200 " + std::string(16000 - 14, 'x') + "\r";
    ASSERT_EQ(line.size(), 16000u);
    HTTPParser p;
    // Arriving in pieces counts the same.
    EXPECT_EQ(Feed(p, line.substr(0, 9000)), 9000u);
    EXPECT_EQ(Feed(p, line.substr(9000) + "\n\r\n"), line.size() - 9000 + 3);
    EXPECT_EQ(p.result, HTTPParser::RESULT_COMPLETE);
    EXPECT_EQ(p.status->code, 200);

    std::vector<std::string> lines = Refused("HTTP/1.1 200 x" + std::string(16000 - 14, 'x') + "\r\n\r\n");
    EXPECT_TRUE(Logged(lines, "ERROR: HTTPParser::ReadRequestLine(): line to long (16001 bytes)"));
}

// A peer sending an endless field line or endless fields is cut off, whole or in pieces; a head
// at the limits still completes.
TEST(HTTPParserTest, FieldLinesLimit)
{
    auto fields = [](unsigned n, size_t valueLen) {
        std::string s;
        for (unsigned i = 0; i < n; i++) s += "X-" + std::to_string(i) + ": " + std::string(valueLen, 'v') + "\r\n";
        return s;
    };
    const std::string first = "HTTP/1.1 200 OK\r\n";
    struct Case {
        std::string fields;
        bool fits;
    } cases[] = {
        {fields(256, 1), true},
        {fields(257, 1), false},
        {"A: " + std::string(65536 - 5, 'a') + "\r\n", true},
        {"A: " + std::string(65536 - 4, 'a') + "\r\n", false},
        {fields(128, 500), true},
        {fields(129, 510), false},
    };
    for (const Case& c : cases) {
        std::string head = first + c.fields + "\r\n";
        for (size_t piece : {head.size(), (size_t)1000, (size_t)7}) {
            SCOPED_TRACE(std::to_string(c.fields.size()) + " bytes in pieces of " + std::to_string(piece));
            LoggedLines logged;
            HTTPParser p;
            size_t at = 0, used = 0;
            while (at < head.size() && p.result != HTTPParser::RESULT_ERROR) {
                used = Feed(p, head.substr(at, piece));
                at += piece;
            }
            if (c.fits) {
                EXPECT_EQ(p.result, HTTPParser::RESULT_COMPLETE);
                EXPECT_EQ(p.status->code, 200);
                continue;
            }
            EXPECT_EQ(used, 0u);
            EXPECT_EQ(p.result, HTTPParser::RESULT_ERROR);
            EXPECT_EQ(p.status->code, 431);
            EXPECT_TRUE(Logged(logged.Take(), "HTTPParser::ReadRequestLine(): head too large"));
        }
    }
    // Without an end, the memory stops growing at the limit.
    HTTPParser p;
    Feed(p, first);
    const std::string chunk(4096, 'x');
    size_t fed = 0;
    while (p.result == HTTPParser::RESULT_MORE && fed < 10 * 65536) fed += Feed(p, chunk) ? chunk.size() : 0;
    EXPECT_EQ(p.result, HTTPParser::RESULT_ERROR);
    EXPECT_LE(fed, 65536u);
}

TEST(HTTPParserTest, BrokenHeads)
{
    struct Case {
        const char* head;
        const char* log;
    } cases[] = {
        {"HTTP/1.1 200 OK\n\r\n", "Found \\n but missing \\r before that."},
        {"\n", "Found \\n but missing \\r before that."},
        {"HTTP/1.1 200 OK\r\nA: b\n\r\n", "HTTPParser missing \\r at end of a line"},
        {"HTTP/1.1 200 OK\r\n\n", "HTTPParser found \\n at the begin of a line"},
        {"HTTP/1.1 200 OK\r\nno colon\r\n\r\n", "ERROR: HTTPParser::ReadFieldLine(): malformed field line (no colon)"},
        {"HTTP/1.1 200 OK\r\n: x\r\n\r\n", "ERROR: HTTPParser::ReadFieldLine(): malformed field line (: x)"},
        {"HTTP/1.1 0 Zero\r\n\r\n", "Unknown HTTP result code (0) - result line: '0 Zero'"},
        {"HTTP/1.1 -7 Neg\r\n\r\n", "Unknown HTTP result code (-7)"},
        // Shorter than "HTTP/x.y nnn": never read past the line.
        {"HTTP/1.1 20\r\n\r\n", "unknown HTTP method HTTP/1.1 20"},
        {"HTTP/\r\n\r\n", nullptr},
        {"HTTP/1.1 200 OK\r\nRange: bytes=0-1,\r\n\r\n", nullptr},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = Refused(c.head);
        if (c.log) { EXPECT_TRUE(Logged(lines, c.log)) << c.head; }
    }
}

TEST(HTTPParserTest, StatusCodesAndTexts)
{
    struct Case {
        const char* line;
        int code;
        const char* text;
    } cases[] = {
        {"HTTP/1.1 200 Whatever", 200, "200 OK"},
        {"HTTP/1.1 200", 200, "200 OK"},
        {"HTTP/1.1 299 Odd", 299, "299 Odd"},
        {"HTTP/1.0 418 Teapot", 418, "418 I'm a teapot"},
        {"HTTP/1.1 9999999999999999999 Big", 2147483647, "9999999999999999999 Big"},
    };
    for (const Case& c : cases) {
        HTTPParser p;
        Feed(p, std::string(c.line) + "\r\n\r\n");
        ASSERT_EQ(p.result, HTTPParser::RESULT_COMPLETE) << c.line;
        EXPECT_EQ(p.status->code, c.code);
        EXPECT_STREQ(p.status->text, c.text);
        EXPECT_EQ(p.status->length, strlen(c.text));
    }
    for (int code = 100; code < 600; code++) {
        const HTTPStatus* s = HTTPStatusText::Find(code);
        if (s) { EXPECT_EQ(std::stoi(s->text), code); }
    }
    EXPECT_EQ(HTTPStatusText::Find(306), nullptr);
}

TEST(HTTPParserTest, FieldsBufferJoinsValues)
{
    HTTPParser p;
    Feed(p, response);
    char* buffer = nullptr;
    size_t size = 0;
    p.GetFieldsBuffer(&buffer, &size);
    // Newest name first.
    const std::string expected = std::string("Connection\0Keep-Alive, Upgrade\0Content-Length\0" "42\0", 49) +
                                 std::string("Set-Cookie\0a=1, b=2\0Server\0test\0", 32);
    ASSERT_EQ(size, p.fieldsSize);
    EXPECT_EQ(std::string(buffer, size), expected);
    free(buffer);

    HTTPParser empty;
    Feed(empty, "HTTP/1.1 200 OK\r\n\r\n");
    empty.GetFieldsBuffer(&buffer, &size);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(HTTPParserTest, KnownFields)
{
    HTTPParser p;
    Feed(p,
         "HTTP/1.1 101 Switching Protocols\r\n"
         "TRANSFER-ENCODING: Chunked\r\n"
         "Accept-Encoding: deflate, GZIP\r\n"
         "Connection: close\r\n"
         "Content-Type: text/plain \r\n"
         "Cookie: c=1\r\n"
         "Host: example.com\r\n"
         "Origin: http://o\r\n"
         "Upgrade: WebSocket\r\n"
         "Sec-WebSocket-Key: key==\r\n"
         "Sec-WebSocket-Version: 13\r\n"
         "Sec-WebSocket-Protocol: chat\r\n"
         "If-None-Match: \"etag\"\r\n"
         "Content-Length: 1\r\n"
         "Content-Length: 7\r\n"
         "\r\n");
    ASSERT_EQ(p.result, HTTPParser::RESULT_COMPLETE);
    EXPECT_TRUE(p.IsChunked());
    EXPECT_FALSE(p.transferGzip);
    EXPECT_TRUE(p.acceptsGzip);
    EXPECT_EQ(p.connection, HTTPParser::CONNECTION_CLOSE);
    EXPECT_STREQ(p.contentType, "text/plain ");
    EXPECT_STREQ(p.cookie, "c=1");
    EXPECT_STREQ(p.host, "example.com");
    EXPECT_STREQ(p.origin, "http://o");
    EXPECT_TRUE(p.upgradeWebsocket);
    EXPECT_STREQ(p.websocketKey, "key==");
    EXPECT_EQ(p.websocketVersion, 13);
    EXPECT_STREQ(p.websocketProtocol, "chat");
    EXPECT_STREQ(p.ifNoneMatch, "etag");
    EXPECT_STREQ(p.FindField("if-none-match")->values[0], "\"etag\"");
    EXPECT_EQ(p.contentLength, 7u);

    struct Quoted {
        const char* value;
        const char* stripped;
    } quoted[] = {{"\"", ""}, {"\"\"", ""}, {"x", "x"}, {"\"x", "x"}, {"x\"", "x"}};
    for (const Quoted& q : quoted) {
        Feed(p, std::string("HTTP/1.1 200 OK\r\nIf-None-Match: ") + q.value + "\r\n\r\n");
        EXPECT_STREQ(p.ifNoneMatch, q.stripped) << q.value;
    }

    Feed(p, "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\nContent-Length: -5\r\n\r\n");
    EXPECT_FALSE(p.IsChunked());
    EXPECT_TRUE(p.transferGzip);
    EXPECT_EQ(p.contentLength, 0u);
    Feed(p, "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n");
    EXPECT_EQ(p.contentLength, UINT64_MAX);
}

TEST(HTTPParserTest, Ranges)
{
    HTTPParser p;
    Feed(p, "GET / HTTP/1.1\r\nRange: bytes=0-99,200-,-50\r\n\r\n");
    ASSERT_EQ(p.result, HTTPParser::RESULT_COMPLETE);
    ASSERT_EQ(p.rangeCount, 3u);
    HTTPRange* r = p.ranges;
    EXPECT_EQ(r->kind, HTTPRange::FIRST_LAST);
    EXPECT_EQ(r->first, 0u);
    EXPECT_EQ(r->last, 99u);
    r = r->next;
    EXPECT_EQ(r->kind, HTTPRange::FROM_FIRST);
    EXPECT_EQ(r->first, 200u);
    EXPECT_EQ(r->last, 0u);
    r = r->next;
    EXPECT_EQ(r->kind, HTTPRange::SUFFIX);
    EXPECT_EQ(r->first, 50u);
    EXPECT_EQ(r->next, nullptr);

    Feed(p, "GET / HTTP/1.1\r\nRange: items=0-1\r\nRange: bytes=5\r\n\r\n");
    EXPECT_EQ(p.result, HTTPParser::RESULT_COMPLETE);
    EXPECT_EQ(p.rangeCount, 0u);
}

namespace {

class Check : public UHTTPRequestCheck {
public:
    bool AcceptRequest(HTTPParser* parser) override
    {
        asked = true;
        return accept;
    }
    bool accept = true;
    bool asked = false;
};

} // namespace

TEST(HTTPParserTest, RequestLines)
{
    HTTPParser p;
    Check check;
    EXPECT_EQ(Feed(p, "PROPFIND /a/b?x=1&y HTTP/1.0\r\nHost: h\r\n\r\nbody", &check), 41u);
    ASSERT_EQ(p.result, HTTPParser::RESULT_COMPLETE);
    EXPECT_TRUE(check.asked);
    EXPECT_EQ(p.method, 8);
    EXPECT_STREQ(p.target, "/a/b");
    EXPECT_STREQ(p.query, "x=1&y");
    EXPECT_EQ(p.version, 0x100);
    EXPECT_STREQ(p.host, "h");

    check.accept = false;
    EXPECT_EQ(Feed(p, "GET * HTTP/1.1\r\n\r\n", &check), 0u);
    EXPECT_EQ(p.result, HTTPParser::RESULT_REFUSED);

    Feed(p, "GET /" + std::string(7998, 'a') + "?q HTTP/1.1\r\n\r\n");
    EXPECT_EQ(p.result, HTTPParser::RESULT_COMPLETE);
    EXPECT_EQ(p.query, std::string("q"));
    std::vector<std::string> lines = Refused("GET /" + std::string(7999, 'a') + " HTTP/1.1\r\n\r\n", 414);
    EXPECT_TRUE(Logged(lines, "ERROR: HTTPParser::ReadRequestLine(): request target too long (max 8000)"));
    EXPECT_STREQ(HTTPStatusText::Find(414)->text, "414 URI Too Long");

    struct Case {
        const char* line;
        const char* log;
    } cases[] = {
        {"PATCH / HTTP/1.1", "unknown HTTP method PATCH / HTTP/1.1"},
        {"GETX", nullptr},
        {"GET x HTTP/1.1", "invalid request target in \"GET x HTTP/1.1\""},
        {"GET /", "Missing HTTP version part of request line."},
        {"GET / HTTX/1.1", "expected \"HTTPx.x\", but found \"HTTX/1.1\""},
        {"GET / HTTP1.1", "HTTP version number failure. Missing '/'"},
        {"GET / HTTP/1.10", "expected HTTP version number not found"},
        {"GET / HTTP/1-1", "expected \"HTTP/x.x\", but found \"HTTP/1-1\""},
        {"GET / HTTP/0.9", "HTTP version number missmatch (0.9)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = Refused(std::string(c.line) + "\r\n\r\n");
        if (c.log) EXPECT_TRUE(Logged(lines, c.log)) << c.line;
        else EXPECT_TRUE(lines.empty()) << c.line;
    }
}

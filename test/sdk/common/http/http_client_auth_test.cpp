// Answers to 401 challenges against scripted loopback servers: the choice of scheme, Basic after
// a drained body, Digest nonce counts, the NTLM handshake, and credentials kept out of logs.
#include <cstring>

#include "sdk/common/text/base64.h"
#include "test/sdk/common/http/http_client_test_util.h"
#include "test/sdk/common/logged_lines.h"

namespace {

using Events = std::vector<std::string>;

std::string Field(const std::string& head, const std::string& name)
{
    size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return "";
    at += name.size() + 4;
    return head.substr(at, head.find("\r\n", at) - at);
}

// The challenge message of an NTLM server: no target name, no target information.
std::string NtlmChallenge()
{
    byte m[48] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0, 2};
    m[16] = 48;                                         // target name offset
    u32 flags = 0x1 | 0x4 | 0x200 | 0x8000 | 0x80000;  // UNICODE, REQUEST_TARGET, NTLM, ALWAYS_SIGN, ESS
    memcpy(m + 20, &flags, 4);
    memcpy(m + 24, "\x01\x23\x45\x67\x89\xab\xcd\xef", 8);
    m[44] = 48;  // target information offset
    char text[80];
    int n = base64_encode(m, text, sizeof(m));
    return std::string(text, (size_t)n);
}

std::vector<byte> Decode(const std::string& text)
{
    std::vector<byte> out(text.size());
    int n = base64_decode(text.c_str(), out.data(), (int)out.size());
    out.resize(n > 0 ? (size_t)n : 0);
    return out;
}

// Log lines: all as text, the bytes of the hex dumps, and the other lines.
void SplitLog(const std::vector<std::string>& lines, std::string& text, std::string& dumped, std::string& ownLines)
{
    for (const std::string& line : lines) {
        text += line + "\n";
        // Hex dump lines: "      AAAAAAAA - hh hh ...", at most 16 bytes each.
        size_t dash = line.find(" - ");
        if (line.rfind("      ", 0) != 0 || dash == std::string::npos) {
            ownLines += line + "\n";
            continue;
        }
        int bytes = 0;
        for (size_t at = dash + 3; at + 1 < line.size() && bytes < 16; at++) {
            if (isxdigit((unsigned char)line[at]) && isxdigit((unsigned char)line[at + 1]) &&
                (at + 2 == line.size() || line[at + 2] == ' ')) {
                dumped += (char)std::stoi(line.substr(at, 2), nullptr, 16);
                bytes++;
                at++;
            }
        }
    }
}

// A 401 with a 5000-byte body is drained through the client; the Basic request that follows
// carries the full body, and a buffer handed over meanwhile gets the next body only.
TEST_F(HttpClientFixture, BasicAfterDrainedChallengeBody)
{
    std::vector<std::string> requests;
    ScriptedServer server([&](ServerConn& conn, int) {
        requests.push_back(conn.ReadRequest());
        conn.Write("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\nContent-Length: 5000\r\n\r\n" +
                   std::string(5000, 'u'));
        requests.push_back(conn.ReadRequest());
        conn.Write("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nyes");
        conn.WaitClosed();
        return false;
    });
    buffer.resize(64);
    user.onConnect = [this](IHTTPClient* c) {
        c->SetRequestType(2, "/b", 4, nullptr);
        c->Send((const byte*)"data", 4, true);
        c->Recv(buffer.data(), buffer.size(), false);
    };
    user.onRecv = [](IHTTPClient* c, byte*, bool) { c->Shutdown(); };
    Run(Url(server.port), "user", "secret", 4);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(Field(requests[0], "Content-Length"), "0");
    EXPECT_EQ(Field(requests[0], "Authorization"), "");
    EXPECT_EQ(Field(requests[1], "Authorization"), "Basic dXNlcjpzZWNyZXQ=");
    EXPECT_EQ(requests[1].substr(requests[1].size() - 25), "Content-Length: 4\r\n\r\ndata");
    EXPECT_EQ(user.events, (Events{"connect", "send", "complete 200 class 0", "recv 3 complete", "shutdown HTTP_SHUTDOWN_NORMAL"}));
    EXPECT_EQ(user.body, "yes");
}

// One Digest challenge answers two requests of the connection with nonce counts 1 and 2.
TEST_F(HttpClientFixture, DigestNonceCounts)
{
    std::vector<std::string> requests;
    ScriptedServer server([&](ServerConn& conn, int) {
        requests.push_back(conn.ReadHead());
        conn.Write("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: digest realm=\"home\", nonce=\"abc123\", qop=\"auth\", "
                   "opaque=\"xyz\"\r\nContent-Length: 0\r\n\r\n");
        for (int i = 0; i < 2; i++) {
            requests.push_back(conn.ReadHead());
            conn.Write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        }
        conn.WaitClosed();
        return false;
    });
    int done = 0;
    GetAndRead(8, false, "/d");
    user.onRecv = [&](IHTTPClient* c, byte*, bool) {
        if (++done == 2) {
            c->Shutdown();
            return;
        }
        c->SetRequestType(0, "/e", 0, nullptr);
        c->Send(nullptr, 0, true);
    };
    Run(Url(server.port), "Mufasa", "Circle Of Life");
    ASSERT_EQ(requests.size(), 3u);
    std::string first = Field(requests[1], "Authorization");
    std::string second = Field(requests[2], "Authorization");
    EXPECT_EQ(first.rfind("Digest username=\"Mufasa\",realm=\"home\",nonce=\"abc123\",uri=\"/d\",algorithm=,cnonce=", 0), 0u);
    EXPECT_NE(first.find(",opaque=\"xyz\",qop=auth,nc=00000001"), std::string::npos);
    EXPECT_NE(second.find("uri=\"/e\""), std::string::npos);
    EXPECT_NE(second.find(",qop=auth,nc=00000002"), std::string::npos);
    EXPECT_EQ(user.shutdownReason, HTTP_SHUTDOWN_NORMAL);
}

// NTLM offered beside Basic: negotiate, challenge and authenticate on one connection. The body
// goes out only with the authenticate message, or, sent unauthenticated, with every request.
TEST_F(HttpClientFixture, NtlmHandshake)
{
    for (bool unauthenticated : {false, true}) {
        SCOPED_TRACE(unauthenticated ? "body sent unauthenticated" : "body withheld");
        Fresh();
        std::vector<std::string> requests;
        ScriptedServer server([&](ServerConn& conn, int) {
            requests.push_back(conn.ReadRequest());
            conn.Write("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\nWWW-Authenticate: NTLM\r\n"
                       "Content-Length: 4\r\n\r\nnope");
            requests.push_back(conn.ReadRequest());
            conn.Write("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: NTLM " + NtlmChallenge() +
                       "\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n");
            requests.push_back(conn.ReadRequest());
            conn.Write("HTTP/1.1 204 No Content\r\n\r\n");
            conn.WaitClosed();
            return false;
        });
        Make();
        client->SetSendBodyUnauthenticated(unauthenticated);
        user.onConnect = [](IHTTPClient* c) {
            c->SetRequestType(2, "/n", 3, nullptr);
            c->Send((const byte*)"xyz", 3, true);
        };
        ReadOnComplete(8);
        Run(Url(server.port), "user", "pass", 7);
        ASSERT_EQ(requests.size(), 3u);
        std::string negotiate = Field(requests[1], "Authorization");
        ASSERT_EQ(negotiate.substr(0, 5), "NTLM ");
        std::vector<byte> type1 = Decode(negotiate.substr(5));
        ASSERT_EQ(type1.size(), 32u);
        EXPECT_EQ(type1[8], 1);
        EXPECT_EQ(Field(requests[1], "Content-Length"), unauthenticated ? "3" : "0");
        std::string authenticate = Field(requests[2], "Authorization");
        ASSERT_EQ(authenticate.substr(0, 5), "NTLM ");
        std::vector<byte> type3 = Decode(authenticate.substr(5));
        ASSERT_GE(type3.size(), 64u);
        EXPECT_EQ(memcmp(type3.data(), "NTLMSSP\0\3", 9), 0);
        EXPECT_EQ(requests[2].substr(requests[2].size() - 3), "xyz");
        EXPECT_EQ(Field(requests[2], "Content-Length"), "3");
        EXPECT_TRUE(user.Has("complete 204 class 0"));
        EXPECT_EQ(user.shutdownReason, HTTP_SHUTDOWN_NORMAL);
    }
}

// The scheme follows the allowed methods; a second 401 after an answer, no allowed scheme and
// missing credentials fail.
TEST_F(HttpClientFixture, SchemeChoiceAndFailures)
{
    struct Case {
        int methods;
        const char* password;
        int challenges;  // 401 answers the server gives before 200
        const char* scheme;
        int reason;
    };
    const Case cases[] = {
        {4, "pw", 1, "Basic", HTTP_SHUTDOWN_NORMAL},
        {2, "pw", 1, "", HTTP_AUTHENTICATION_FAILED},
        {4, "pw", 2, "Basic", HTTP_AUTHENTICATION_FAILED},
        {4, nullptr, 1, "", HTTP_AUTHENTICATION_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("methods " + std::to_string(c.methods) + " challenges " + std::to_string(c.challenges));
        Fresh();
        std::string answered;
        ScriptedServer server([&](ServerConn& conn, int) {
            for (int i = 0;; i++) {
                std::string head = conn.ReadHead();
                if (head.empty()) break;
                if (i) answered = Field(head, "Authorization");
                if (i < c.challenges)
                    conn.Write("HTTP/1.1 401 No\r\nWWW-Authenticate: NTLM\r\nWWW-Authenticate: basic realm=\"x\"\r\n"
                               "Content-Length: 0\r\n\r\n");
                else conn.Write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
            }
            return false;
        });
        GetAndRead(8);
        Run(Url(server.port), "u", c.password, c.methods);
        EXPECT_EQ(answered.substr(0, strlen(c.scheme)), c.scheme);
        EXPECT_EQ(user.shutdownReason, c.reason);
    }
}

// With every log category on, neither the client's lines nor the sockets' dumps show the
// credentials of a request or of a URL.
TEST_F(HttpClientFixture, CredentialsStayOutOfLogs)
{
    ScriptedServer server([&](ServerConn& conn, int) {
        conn.ReadHead();
        conn.Write("HTTP/1.1 401 No\r\nWWW-Authenticate: Basic realm=\"x\"\r\nContent-Length: 0\r\n\r\n");
        conn.ReadHead();
        conn.Write("HTTP/1.1 200 OK\r\nSet-Cookie: session=answer-c00kie\r\nContent-Length: 0\r\n\r\n");
        conn.WaitClosed();
        return false;
    });
    log.logFlags = ~(u64)0;
    LoggedLines lines;
    GetAndRead(8);
    user.onConnect = [](IHTTPClient* c) {
        c->SetRequestType(0, "/", 0, nullptr);
        c->SetCustomHeaderField("Proxy-Authorization", "Basic hidden-token");
        c->SetCustomHeaderField("Cookie", "id=request-c00kie");
        c->Send(nullptr, 0, true);
    };
    Run("http://user:s3cr3t@127.0.0.1:" + std::to_string(server.port) + "/");
    EXPECT_EQ(user.shutdownReason, HTTP_SHUTDOWN_NORMAL);
    std::string text, dumped, ownLines;
    SplitLog(lines.Take(), text, dumped, ownLines);
    EXPECT_NE(dumped.find("HTTP/1.1 401 No"), std::string::npos) << "the sockets dump their traffic";
    EXPECT_NE(text.find("Authorization"), std::string::npos);
    EXPECT_NE(text.find("Set-Cookie:"), std::string::npos);
    for (const char* secret : {"s3cr3t", "dXNlcjpzM2NyM3Q", "hidden-token", "request-c00kie"}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
        EXPECT_EQ(dumped.find(secret), std::string::npos) << secret;
    }
    // A cookie the server sets stays out of the lines; only the raw dump of received bytes
    // shows what the server sent.
    EXPECT_NE(ownLines.find("    Set-Cookie:"), std::string::npos);
    EXPECT_EQ(ownLines.find("answer-c00kie"), std::string::npos);
}

// A token in the query of a redirect's Location stays out of the client's lines and out of the
// dump of the request that follows it; only the raw dump of received bytes shows it.
TEST_F(HttpClientFixture, QueryValuesStayOutOfLogs)
{
    ScriptedServer server([&](ServerConn& conn, int) {
        conn.ReadHead();
        conn.Write("HTTP/1.1 302 Found\r\nLocation: /next?token=T0ken-value&x\r\nContent-Length: 0\r\n\r\n");
        conn.ReadHead();
        conn.Write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        conn.WaitClosed();
        return false;
    });
    log.logFlags = ~(u64)0;
    LoggedLines lines;
    GetAndRead(8, false, "/first?key=F1rst-value");
    Run(Url(server.port, "/?sig=C0nnect-value"));
    EXPECT_EQ(user.shutdownReason, HTTP_SHUTDOWN_NORMAL);
    std::string text, dumped, ownLines;
    SplitLog(lines.Take(), text, dumped, ownLines);
    EXPECT_NE(ownLines.find("/next?token=****&****"), std::string::npos) << ownLines;
    EXPECT_NE(ownLines.find("/first?key=****"), std::string::npos) << ownLines;
    for (const char* secret : {"T0ken-value", "F1rst-value", "C0nnect-value"}) {
        EXPECT_EQ(ownLines.find(secret), std::string::npos) << secret << "\n" << ownLines;
    }
    EXPECT_EQ(dumped.find("F1rst-value"), std::string::npos);
    size_t received = dumped.find("T0ken-value");
    EXPECT_NE(received, std::string::npos) << "the sockets dump what they received";
    EXPECT_EQ(dumped.find("T0ken-value", received + 1), std::string::npos) << "the request again is not dumped";
}

}  // namespace

namespace {

// A malformed NTLM challenge (too short, wrong type) or none at all ends the request.
TEST_F(HttpClientFixture, NtlmBadChallengeFails)
{
    byte type3[48] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0, 3};
    char type3Text[80];
    type3Text[base64_encode(type3, type3Text, sizeof(type3))] = 0;
    for (std::string challenge : {std::string("NTLM AAAA"), std::string("NTLM ") + type3Text, std::string("Basic realm=\"x\"")}) {
        SCOPED_TRACE(challenge);
        Fresh();
        ScriptedServer server([&](ServerConn& conn, int) {
            conn.ReadHead();
            conn.Write("HTTP/1.1 401 No\r\nWWW-Authenticate: NTLM\r\nContent-Length: 0\r\n\r\n");
            conn.ReadHead();
            conn.Write("HTTP/1.1 401 No\r\nWWW-Authenticate: " + challenge + "\r\nContent-Length: 0\r\n\r\n");
            conn.WaitClosed();
            return false;
        });
        GetAndRead(8);
        Run(Url(server.port), "u", "p", 1);
        EXPECT_EQ(user.shutdownReason, HTTP_FAILURE);
    }
}

}  // namespace

// The login exchange and the session-key helpers against computations outside this program:
// the web client's digest and session key from Python's hashlib (scripts/app_login_reference.py),
// the keyed hash from openssl dgst, RC4 from the script's own RC4 (checked on the RFC 6229 vector).
#include <gtest/gtest.h>

#include <cstdio>

#include "test/services/websocket/test_session.h"
#include "test/test_paths.h"

namespace {

std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// First line of a command's output.
std::string Output(const std::string& command)
{
    FILE* p = popen(command.c_str(), "r");
    if (!p) return "";
    char line[1024] = "";
    if (!fgets(line, sizeof(line), p)) line[0] = 0;
    pclose(p);
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

std::string Reference(const std::vector<std::string>& args)
{
    std::string command = std::string("/usr/bin/python3 ") + HublioSourceDir() + "/scripts/app_login_reference.py";
    for (const std::string& a : args) command += " " + Quote(a);
    return Output(command);
}

// The web client's login, its digest computed in Python with the client's password; true when the
// session answered "ok".
bool LoginAsClient(TestWebsocket* w, WebsocketRecord* r, const char* password, const char* info, std::string* challenge)
{
    EXPECT_TRUE(w->Deliver(R"({"mt":"AppChallenge"})"));
    *challenge = JsonField(r->sent.back().data, "challenge");
    std::string digest = Reference({"digest", "app", "example", "alice@example", "g1", "Alice Ä", *info ? info : "-",
                                    *challenge, password});
    EXPECT_EQ(digest.size(), 64u);
    std::string msg = R"({"mt":"AppLogin","app":"app","domain":"example","sip":"alice@example","guid":"g1",)"
                      R"("dn":"Alice Ä","digest":")" + digest + "\"" + (*info ? std::string(",\"info\":") + info : "") + "}";
    EXPECT_TRUE(w->Deliver(msg));
    return JsonField(r->sent.back().data, "ok") == "true";
}

using WebsocketReferenceTest = LoopTest;

TEST_F(WebsocketReferenceTest, ReferenceRc4MeetsTheRfc6229Vector)
{
    EXPECT_EQ(Reference({"rc4hex", "0102030405", std::string(32, '0')}), "b2396305f03dc027ccc3524a0a1118a8");
}

// Good and bad passwords, with and without info (written again by both sides as compact JSON);
// after a good login the session key, and the hash and RC4 helpers over it, are those the client
// derives from the challenge and its password.
TEST_F(WebsocketReferenceTest, LoginAndSessionKeyHelpersMatchTheClientsComputation)
{
    struct {
        const char* password;
        const char* info;
        bool ok;
    } cases[] = {
        {"secret", "", true},
        {"secret", R"({"appobj":"alice@example","n":[1,true,null],"t":"ü \"q\" \\ /"})", true},
        {"Secret", "", false},
        {"", "", false},
        {"secret x", R"({"appobj":"x"})", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.password) + " " + c.info);
        TestSession s;
        WebsocketRecord r;
        TestWebsocket* w = new TestWebsocket(mux, &s, &r);
        s.WebsocketConnectComplete(w);
        std::string challenge;
        EXPECT_EQ(LoginAsClient(w, &r, c.password, c.info, &challenge), c.ok);
        EXPECT_EQ(s.LoggedIn(), c.ok);
        if (c.ok) {
            std::string key = Reference({"sessionkey", AppSessionKeyLabel(), challenge, c.password});
            char out[65];
            for (auto [a, b] : {std::pair<const char*, const char*>{"user", "nonce"}, {"", ""}, {"ä", "x:y"}}) {
                std::string text = std::string(a) + ":" + key + ":" + b;
                s.AppWebsocketHash(a, b, out, sizeof(out));
                EXPECT_EQ(out, Reference({"hash", a, key, b}));
                EXPECT_EQ(out, Output("printf %s " + Quote(text) + " | openssl dgst -sha256 -r").substr(0, 64));
            }
            for (auto [seed, plain] : {std::pair<const char*, const char*>{"a1B2c3D4e5F6g7H8", "Conference room"},
                                       {"0000000000000000", ""}, {"!_!_!_!_!_!_!_!_", "Grüße, \"quoted\""}}) {
                std::vector<char> hex(2 * strlen(plain) + 1), back(strlen(plain) + 1);
                s.AppWebsocketEncrypt(seed, plain, hex.data(), hex.size());
                EXPECT_EQ(hex.data(), Reference({"rc4", std::string(seed) + ":" + key, plain}));
                s.AppWebsocketDecrypt(seed, hex.data(), back.data(), back.size());
                EXPECT_STREQ(back.data(), plain);
            }
        }
        if (!r.closeCalled) w->Close();
        mux->RunExecs();
        EXPECT_TRUE(r.closed);
    }
}

}

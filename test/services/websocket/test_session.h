#pragma once
// Test helper: a session class over AppWebsocket that records what the base hands to it, and a
// fixture that connects it to a TestWebsocket and logs in.
#include <string>
#include <vector>

#include "services/websocket/app_login.h"
#include "test/sdk/common/loop/loop_fixture.h"
#include "test/services/websocket/test_websocket.h"

class TestSession : public AppWebsocket {
public:
    explicit TestSession(JsonApiProvider* providers = nullptr) : AppWebsocket(nullptr, nullptr, providers) {}

    const char* LoginPassword() override { return password; }
    const char* DomainPassword(const char* d) override { return domainPassword; }
    const char* ServiceDomain() override { return "service.example"; }
    bool AcceptUser(const char* user) override { return std::string(user) != "mallory"; }
    const char* BuildPath() override { return buildPath; }
    void AppWebsocketMessage(json_io& msg, u16 base, const char* mt, const char* src) override
    {
        events.push_back(std::string("message ") + mt + (src ? std::string(" ") + src : ""));
        AppWebsocketMessageComplete();
    }
    void AppWebsocketBinaryMessage(const void* data, size_t length) override
    {
        events.push_back("binary " + std::string((const char*)data, length));
        AppWebsocketMessageComplete();
    }
    void AppInfo(const char* app, json_io& out, u16 base) override { out.add_string(base, "name", app); }
    void RequestLoginPassword(json_io& msg, u16 infoBase) override { events.push_back("password asked"); }
    void AppWebsocketClosed() override { events.push_back("closed"); }
    void AppWebsocketSendResult() override { events.push_back("send result"); }

    const char* password = "secret";
    const char* domainPassword = nullptr;
    const char* buildPath = "2000";
    std::vector<std::string> events;
};

// Logs a session in with the password "secret" through its websocket; true on success.
inline bool LogIn(TestWebsocket* w, WebsocketRecord* r, const char* sip = "alice@example")
{
    if (!w->Deliver(R"({"mt":"AppChallenge"})")) return false;
    std::string challenge = JsonField(r->sent.back().data, "challenge");
    char digest[appDigestSize];
    AppLoginDigest("app", "example", sip, "g1", "Alice", nullptr, challenge.c_str(), "secret", digest);
    std::string msg = std::string(R"({"mt":"AppLogin","app":"app","domain":"example","sip":")") + sip +
                      R"(","guid":"g1","dn":"Alice","digest":")" + digest + "\"}";
    return w->Deliver(msg) && JsonField(r->sent.back().data, "ok") == "true";
}

class SessionTest : public LoopTest {
protected:
    void Connect(bool systemClient = false)
    {
        ws = new TestWebsocket(mux, &session, &record, systemClient);
        session.WebsocketConnectComplete(ws);
    }
    void TearDown() override
    {
        if (ws && !record.closed) {
            ws->Close();
            mux->RunExecs();
        }
        LoopTest::TearDown();
    }
    // The last frame the session sent, as text.
    std::string Last() { return record.sent.empty() ? "" : record.sent.back().data; }
    std::string Challenge()
    {
        EXPECT_TRUE(ws->Deliver(R"({"mt":"AppChallenge"})"));
        return JsonField(Last(), "challenge");
    }
    // A login as the web client makes it, with the client's password and info text (compact,
    // as the session writes it again).
    void Login(const char* clientPassword, const char* info = nullptr, const char* sip = "alice@example")
    {
        std::string challenge = Challenge();
        char digest[appDigestSize];
        AppLoginDigest("app", "example", sip, "g1", "Alice", info, challenge.c_str(), clientPassword, digest);
        std::string msg = std::string(R"({"mt":"AppLogin","app":"app","domain":"example","sip":")") + sip +
                          R"(","guid":"g1","dn":"Alice","digest":")" + digest + "\"" +
                          (info ? std::string(",\"info\":") + info : "") + "}";
        EXPECT_TRUE(ws->Deliver(msg));
    }

    TestSession session;
    WebsocketRecord record;
    TestWebsocket* ws = nullptr;
};

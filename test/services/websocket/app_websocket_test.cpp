// The session base through a test websocket: fragments, the envelope and the messages open
// before login, the build check, the login, app info and its guards, API routing and the send
// completions.
#include <gtest/gtest.h>

#include "services/websocket/app_build_check.h"
#include "test/services/websocket/test_session.h"

namespace {

using Events = std::vector<std::string>;

// Frames of one message joined in order; the last frame's text flag decides the kind; joined
// fragments beyond the limit close the session, and so does binary data before login.
TEST_F(SessionTest, FragmentsAreJoinedIntoOneMessage)
{
    struct Frame {
        std::string data;
        bool text;
        bool more;
    };
    struct {
        const char* name;
        std::vector<Frame> frames;
        Events events;
        bool closes;
    } cases[] = {
        {"text in three frames", {{R"({"mt":"Kee)", false, true}, {"pAli", false, true}, {R"(ve"})", true, false}}, {}, false},
        {"binary in two frames", {{"ab", true, true}, {"cd", false, false}}, {"binary abcd"}, false},
        {"one binary frame", {{"xyz", false, false}}, {"binary xyz"}, false},
        {"empty last frame", {{R"({"mt":"KeepAlive"})", true, true}, {"", true, false}}, {}, false},
        {"text cut in the middle", {{R"({"mt":"Keep)", true, true}, {"", true, false}}, {"closed"}, true},
        {"beyond the limit", {{std::string(AppWebsocket::maxMessage - 1, 'a'), false, true}, {"bc", false, true}},
         {"closed"}, true},
    };
    for (bool login : {true, false}) {
        for (auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (login ? " after login" : " before login"));
            TestSession s;
            WebsocketRecord r;
            TestWebsocket* w = new TestWebsocket(mux, &s, &r);
            s.WebsocketConnectComplete(w);
            if (login) {
                ASSERT_TRUE(LogIn(w, &r));
            }
            size_t sent = r.sent.size();
            for (const Frame& f : c.frames) ASSERT_TRUE(w->Deliver(f.data, f.text, f.more));
            mux->RunExecs();
            bool binary = !c.frames.back().text;
            bool closes = c.closes || (binary && !login);
            EXPECT_EQ(s.events, closes ? Events{"closed"} : c.events);
            EXPECT_EQ(r.closed, closes);
            EXPECT_EQ(r.recvArmed, closes ? 0 : 1);
            EXPECT_EQ(r.sent.size(), sent);
            if (!r.closed) {
                w->Close();
                mux->RunExecs();
            }
        }
    }
}

// Messages naming an API: the registered handler of that name gets them, and a message no
// handler takes lets the session read on.
TEST_F(SessionTest, ApiMessagesReachTheirHandlerOrAreSkipped)
{
    Connect();
    ASSERT_TRUE(LogIn(ws, &record));
    Events events;
    struct Api : UJsonApi {
        Events* events;
        const char* Name() override { return "calls"; }
        void Message(json_io& msg, u16 base, const char* mt, const char* src) override { events->push_back(mt); }
        void SendResult() override {}
        void Closed() override { events->push_back("closed"); }
    } api;
    api.events = &events;
    session.RegisterJsonApi(&api);
    ASSERT_TRUE(ws->Deliver(R"({"mt":"Dial","api":"other"})"));
    EXPECT_EQ(record.recvArmed, 1);
    ASSERT_TRUE(ws->Deliver(R"({"mt":"Dial","api":"calls"})"));
    EXPECT_EQ(events, Events{"Dial"});
    EXPECT_EQ(record.recvArmed, 0);  // the handler completes the message
    session.JsonApiMessageComplete();
    EXPECT_EQ(record.recvArmed, 1);
    session.UnRegisterJsonApi(&api);
}

// Before login only the five open messages are served; every answer is one text frame, and
// the session reads on after each, except where the message is refused.
TEST_F(SessionTest, OpenMessagesBeforeLoginAndTheEnvelope)
{
    struct {
        const char* msg;
        const char* answer;  // mt of the answer, "" for none
        bool readsOn;
        bool closes;
    } cases[] = {
        {R"({"mt":"KeepAlive"})", "", true, false},
        {R"({"mt":"CheckBuild"})", "CheckBuildResult", true, false},
        {R"({"mt":"AppChallenge","user":"bob"})", "AppChallengeResult", true, false},
        {R"({"mt":"AppChallenge","user":"mallory"})", "", false, false},
        {R"({"mt":"AppCheckLogin","src":"s1"})", "AppCheckLoginResult", true, false},
        {R"({"mt":"AppInfo"})", "", false, true},
        {R"({"mt":"Test"})", "", false, true},
        {R"({"mt":"Other","api":"x"})", "", false, true},
        {R"({"nomt":1})", "", false, true},
        {R"({"mt":5})", "", false, true},
        {R"(["mt","KeepAlive"])", "", false, true},
        {R"({"mt":"KeepAlive")", "", false, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.msg);
        TestSession s;
        WebsocketRecord r;
        TestWebsocket* w = new TestWebsocket(mux, &s, &r);
        s.WebsocketConnectComplete(w);
        ASSERT_TRUE(w->Deliver(c.msg));
        mux->RunExecs();
        EXPECT_EQ(r.sent.size(), *c.answer ? 1u : 0u);
        if (!r.sent.empty()) {
            EXPECT_TRUE(r.sent[0].text);
            EXPECT_EQ(JsonField(r.sent[0].data, "mt"), c.answer);
        }
        EXPECT_EQ(r.recvArmed, c.readsOn ? 1 : 0);
        EXPECT_EQ(r.closed, c.closes);
        if (!r.closed) {
            w->Close();
            mux->RunExecs();
        }
    }
}

TEST(AppBuildUrl, OtherBuildFoldersAreRewritten)
{
    struct {
        const char* url;
        const char* rewritten;  // null: no "url" in the answer
    } cases[] = {
        {"https://h/web/1000/app.htm?x=1/2", "https://h/web/2000/app.htm?x=1/2"},
        {"https://h/web/2000/app.htm?x=1", nullptr},
        {"https://h/web/a1000/app.htm", nullptr},
        {"https://h/web/1000/", "https://h/web/2000/"},
        {"/1000/app.htm", nullptr},
        {"x/1000/app.htm", "x/2000/app.htm"},
        {"https://h/app.htm?q=/1000/x", nullptr},
        {"app.htm", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.url ? c.url : "null");
        std::string out;
        EXPECT_EQ(AppBuildUrl(c.url, "2000", &out), c.rewritten != nullptr);
        if (c.rewritten) {
            EXPECT_EQ(out, c.rewritten);
        }
    }
}

TEST_F(SessionTest, CheckBuildAnswersWithTheUrlOfThisBuild)
{
    Connect();
    ASSERT_TRUE(ws->Deliver(R"({"mt":"CheckBuild","url":"https://h/web/1000/app.htm?lang=de"})"));
    EXPECT_EQ(JsonField(Last(), "url"), "https://h/web/2000/app.htm?lang=de");
    ASSERT_TRUE(ws->Deliver(R"({"mt":"CheckBuild","url":"https://h/web/2000/app.htm"})"));
    EXPECT_EQ(Last(), R"({"mt":"CheckBuildResult"})");
}

// A good digest logs in once per challenge; a wrong one, a missing field, a second login on the
// same challenge or an info text beyond its area fail the session after an answer without "ok".
TEST_F(SessionTest, LoginSucceedsOnlyWithTheDigestOfTheOpenChallenge)
{
    struct {
        const char* name;
        const char* sessionPassword;
        const char* domainPassword;
        const char* clientPassword;
        bool system;
        bool ok;
    } cases[] = {
        {"app password", "secret", nullptr, "secret", false, true},
        {"wrong password", "secret", nullptr, "guess", false, false},
        {"domain password", "secret", "dompw", "dompw", false, true},
        {"neither", "secret", "dompw", "other", false, false},
        {"system client, no password", "secret", nullptr, "", true, true},
        {"system client with the app password", "secret", nullptr, "secret", true, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSession s;
        s.password = c.sessionPassword;
        s.domainPassword = c.domainPassword;
        WebsocketRecord r;
        TestWebsocket* w = new TestWebsocket(mux, &s, &r, c.system);
        s.WebsocketConnectComplete(w);
        ASSERT_TRUE(w->Deliver(R"({"mt":"AppChallenge"})"));
        std::string challenge = JsonField(r.sent.back().data, "challenge");
        EXPECT_EQ(JsonField(r.sent.back().data, "sysClient"), c.system ? "true" : "");
        ASSERT_EQ(challenge.size(), 16u);
        EXPECT_EQ(challenge.find_first_not_of("0123456789abcdef"), std::string::npos);
        char digest[appDigestSize];
        AppLoginDigest("app", "example", "alice@example", "g1", "Alice", nullptr, challenge.c_str(), c.clientPassword, digest);
        std::string login = std::string(R"({"mt":"AppLogin","app":"app","domain":"example","sip":"alice@example",)") +
                            R"("guid":"g1","dn":"Alice","digest":")" + digest + "\"}";
        ASSERT_TRUE(w->Deliver(login));
        EXPECT_EQ(JsonField(r.sent.back().data, "mt"), "AppLoginResult");
        EXPECT_EQ(JsonField(r.sent.back().data, "ok"), c.ok ? "true" : "");
        EXPECT_EQ(JsonField(r.sent.back().data, "domain"), "service.example");
        EXPECT_EQ(s.LoggedIn(), c.ok);
        // The same login again: its challenge was used up.
        if (c.ok) {
            ASSERT_TRUE(w->Deliver(login));
            EXPECT_EQ(JsonField(r.sent.back().data, "ok"), "");
        }
        mux->RunExecs();
        EXPECT_TRUE(r.closed);
    }
}

TEST_F(SessionTest, LoginWithoutIdentityOrWithOversizeInfoFails)
{
    std::string big = "{\"appobj\":\"" + std::string(AppWebsocket::maxInfo, 'x') + "\"}";
    for (std::string login : {std::string(R"({"mt":"AppLogin","app":"app","domain":"example","sip":"a","guid":"g"})"),
                              std::string(R"({"mt":"AppLogin","domain":"example","sip":"a","guid":"g","dn":"d","digest":"00"})"),
                              std::string(R"({"mt":"AppLogin","app":"app","domain":"e","sip":"a","guid":"g","dn":"d"})")}) {
        SCOPED_TRACE(login);
        TestSession s;
        WebsocketRecord r;
        TestWebsocket* w = new TestWebsocket(mux, &s, &r);
        s.WebsocketConnectComplete(w);
        ASSERT_TRUE(w->Deliver(login));
        EXPECT_EQ(JsonField(r.sent.back().data, "mt"), "AppLoginResult");
        EXPECT_EQ(JsonField(r.sent.back().data, "ok"), "");
        mux->RunExecs();
        EXPECT_TRUE(r.closed);
    }
    Connect();
    std::string challenge = Challenge();
    char digest[appDigestSize];
    AppLoginDigest("app", "example", "a", "g1", "Alice", big.c_str(), challenge.c_str(), "secret", digest);
    ASSERT_TRUE(ws->Deliver(std::string(R"({"mt":"AppLogin","app":"app","domain":"example","sip":"a","guid":"g1","dn":"Alice","digest":")") +
                            digest + "\",\"info\":" + big + "}"));
    EXPECT_EQ(JsonField(Last(), "ok"), "");
    EXPECT_FALSE(session.LoggedIn());
}

// Another client's login checked against this session's password: "ok" only for the digest of
// app, domain and challenge with that password; without a password nothing is proven.
TEST_F(SessionTest, CheckLoginNeedsThePasswordsDigest)
{
    char good[appDigestSize], otherDomain[appDigestSize], noPassword[appDigestSize];
    AppLoginDigest("app", "example", "", "", "", nullptr, "c1", "secret", good);
    AppLoginDigest("app", "other", "", "", "", nullptr, "c1", "secret", otherDomain);
    AppLoginDigest("app", "example", "", "", "", nullptr, "c1", nullptr, noPassword);
    struct {
        const char* password;
        std::string fields;
        bool ok;
    } cases[] = {
        {"secret", std::string(R"("app":"app","domain":"example","challenge":"c1","digest":")") + good + "\"", true},
        {"secret", std::string(R"("app":"app","domain":"other","challenge":"c1","digest":")") + otherDomain + "\"", true},
        {"secret", std::string(R"("app":"app","domain":"other","challenge":"c1","digest":")") + good + "\"", false},
        {"secret", std::string(R"("app":"app","domain":"example","challenge":"c2","digest":")") + good + "\"", false},
        {"secret", std::string(R"("app":"app","domain":"example","digest":")") + good + "\"", false},
        {"secret", std::string(R"("app":"app","domain":"example","challenge":"c1","digest":")") + std::string(good).substr(0, 63) + "\"", false},
        {nullptr, std::string(R"("app":"app","domain":"example","challenge":"c1","digest":")") + noPassword + "\"", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.fields);
        TestSession s;
        s.password = c.password;
        WebsocketRecord r;
        TestWebsocket* w = new TestWebsocket(mux, &s, &r);
        s.WebsocketConnectComplete(w);
        ASSERT_TRUE(w->Deliver(R"({"mt":"AppCheckLogin","src":"x",)" + c.fields + "}"));
        EXPECT_EQ(JsonField(r.sent.back().data, "mt"), "AppCheckLoginResult");
        EXPECT_EQ(JsonField(r.sent.back().data, "src"), "x");
        EXPECT_EQ(JsonField(r.sent.back().data, "ok"), c.ok ? "true" : "");
        EXPECT_EQ(r.recvArmed, 1);
        w->Close();
        mux->RunExecs();
    }
}

// Without a password the login waits for the session class, which was asked for it.
TEST_F(SessionTest, LoginWithoutPasswordIsHandedToTheSession)
{
    session.password = nullptr;
    Connect();
    Login("secret");
    EXPECT_EQ(session.events, Events{"password asked"});
    EXPECT_EQ(record.sent.size(), 1u);  // the challenge only
    EXPECT_EQ(record.recvArmed, 0);
    EXPECT_FALSE(session.LoggedIn());
}

// App info and PBX info are for a login whose info names the user's own object; others get
// "not allowed on this connection".
TEST_F(SessionTest, AppInfoAndPbxInfoOnlyForTheUsersOwnObject)
{
    for (bool own : {true, false}) {
        SCOPED_TRACE(own ? "appobj is the user" : "appobj is another");
        TestSession s;
        WebsocketRecord r;
        TestWebsocket* w = new TestWebsocket(mux, &s, &r);
        s.WebsocketConnectComplete(w);
        ASSERT_TRUE(w->Deliver(R"({"mt":"AppChallenge"})"));
        std::string challenge = JsonField(r.sent.back().data, "challenge");
        const char* info = own ? R"({"appobj":"alice@example","x":[1,2]})" : R"({"appobj":"bob@example"})";
        char digest[appDigestSize];
        AppLoginDigest("app", "example", "alice@example", "g1", "Alice", info, challenge.c_str(), "secret", digest);
        ASSERT_TRUE(w->Deliver(std::string(R"({"mt":"AppLogin","app":"app","domain":"example","sip":"alice@example","guid":"g1","dn":"Alice","digest":")") +
                               digest + "\",\"info\":" + info + "}"));
        ASSERT_TRUE(s.LoggedIn());
        EXPECT_STREQ(s.GetInfo(), info);
        ASSERT_TRUE(w->Deliver(R"({"mt":"AppInfo","src":"i1"})"));
        std::string answer = r.sent.back().data;
        const char* expected = own ? R"({"mt":"AppInfoResult","src":"i1","app":"app","info":{"name":"app"},"serviceInfo":{}})"
                                   : R"({"mt":"AppInfoResult","src":"i1","error":true,"errorText":"not allowed on this connection"})";
        EXPECT_EQ(answer, expected);
        ASSERT_TRUE(w->Deliver(R"({"mt":"PbxInfo","src":"p1"})"));
        EXPECT_EQ(s.events, own ? Events{"message PbxInfo p1"} : Events{});
        EXPECT_EQ(JsonField(r.sent.back().data, "errorText"), own ? "" : "not allowed on this connection");
        ASSERT_TRUE(w->Deliver(R"({"mt":"Anything","src":"a1"})"));
        EXPECT_EQ(s.events.back(), "message Anything a1");
        w->Close();
        mux->RunExecs();
    }
}

class RecordingApi : public UJsonApi {
public:
    RecordingApi(const char* name, Events* events) : name(name), events(events) {}
    const char* Name() override { return name; }
    void Message(json_io& msg, u16 base, const char* mt, const char* src) override
    {
        events->push_back(std::string(name) + " message " + mt);
        if (connection) connection->JsonApiMessageComplete();
    }
    void SendResult() override { events->push_back(std::string(name) + " send result"); }
    void Closed() override { events->push_back(std::string(name) + " closed"); }

    const char* name;
    Events* events;
    IJsonApiConnection* connection = nullptr;
};

// Completions come in send order: the protocol answers that count are absorbed, then each goes
// to the handler with the oldest pending send, then to the session; the rest at the end.
TEST_F(SessionTest, SendCompletionsReachTheirSender)
{
    Connect();
    Login("secret", R"({"appobj":"alice@example"})");
    RecordingApi a("a", &session.events), b("b", &session.events);
    a.connection = b.connection = &session;
    session.RegisterJsonApi(&a);
    session.RegisterJsonApi(&b);
    session.RegisterJsonApi(&a);
    ASSERT_TRUE(ws->Deliver(R"({"mt":"Call","api":"b"})"));
    ASSERT_TRUE(ws->Deliver(R"({"mt":"Call","api":"none"})"));
    ASSERT_TRUE(ws->Deliver(R"({"mt":"Test"})"));
    ASSERT_TRUE(ws->Deliver(R"({"mt":"AppInfo"})"));
    session.JsonApiMessageSendText(R"({"mt":"x"})", &b);
    session.JsonApiMessageSendText(R"({"mt":"y"})", &a);
    session.JsonApiMessageSendText(R"({"mt":"z"})", &b);
    session.JsonApiMessageSendText(R"({"mt":"w"})", nullptr);
    session.JsonApiMessageSendText(R"({"mt":"v"})", &a);
    // Login, Test and the handler-less send are absorbed; AppInfoResult goes to the first handler
    // with a pending send.
    for (int i = 0; i < 9; i++) ws->SendComplete();
    EXPECT_EQ(session.events, (Events{"b message Call", "b send result", "b send result", "a send result",
                                      "a send result", "send result", "send result"}));
    EXPECT_EQ(record.recvArmed, 1);
    session.events.clear();
    ws->Close();
    mux->RunExecs();
    EXPECT_EQ(session.events, (Events{"closed"}));
    session.UnRegisterJsonApi(&a);
    session.UnRegisterJsonApi(&b);
}

TEST_F(SessionTest, DeletionEndsEveryHandlerAfterItsPendingSends)
{
    Events events;
    RecordingApi a("a", &events), b("b", &events);
    {
        TestSession s;
        s.RegisterJsonApi(&a);
        s.RegisterJsonApi(&b);
        s.JsonApiMessageSendText("{}", &b);
        s.JsonApiMessageSendText("{}", &b);
        s.UnRegisterJsonApi(&a);
        s.RegisterJsonApi(&a);
    }
    EXPECT_EQ(events, (Events{"b send result", "b send result", "b closed", "a closed"}));
}

TEST_F(SessionTest, HelpersNeedTheirOutputRoom)
{
    char out[65];
    session.AppWebsocketHash("a", "b", out, sizeof(out));
    EXPECT_EQ(strlen(out), 64u);
    EXPECT_DEATH(session.AppWebsocketHash("a", "b", out, 64), "AppWebsocketHash - output buffer too small");
    char small[6];
    session.AppWebsocketEncrypt("s", "ab", small, 5);
    char back[3];
    session.AppWebsocketDecrypt("s", small, back, 3);
    EXPECT_STREQ(back, "ab");
    EXPECT_DEATH(session.AppWebsocketEncrypt("s", "abc", small, 6), "AppWebsocketEncrypt - output buffer too small");
    EXPECT_DEATH(session.AppWebsocketDecrypt("s", "abcdef", back, 3), "AppWebsocketDecrypt - output buffer too small");
}

}

namespace {

// The session-key label is a setting; a value of another form keeps the default.
TEST(AppSessionKeyLabel, SettingOfTheRightFormReplacesTheDefault)
{
    struct {
        const char* set;
        const char* label;
    } cases[] = {
        {nullptr, appDefaultSessionKeyLabel},
        {"other-client-label-12345:", "other-client-label-12345:"},
        {"other-client-label-1234:", appDefaultSessionKeyLabel},
        {"other-client-label-123456", appDefaultSessionKeyLabel},
        {"other-client-label-1234\t:", appDefaultSessionKeyLabel},
    };
    char defaultKey[appDigestSize], key[appDigestSize];
    AppSessionKey("0123456789abcdef", "pw", defaultKey);
    for (auto& c : cases) {
        SCOPED_TRACE(c.set ? c.set : "unset");
        if (c.set) setenv("HUBLIO_SESSION_KEY_LABEL", c.set, 1);
        else unsetenv("HUBLIO_SESSION_KEY_LABEL");
        EXPECT_STREQ(AppSessionKeyLabel(), c.label);
        AppSessionKey("0123456789abcdef", "pw", key);
        EXPECT_EQ(std::string(key) == defaultKey, c.label == appDefaultSessionKeyLabel);
    }
    unsetenv("HUBLIO_SESSION_KEY_LABEL");
}

}

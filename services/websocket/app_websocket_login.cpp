// The challenge and digest login of a session and the check of another session's login.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sdk/common/app_platform/app_log.h"
#include "sdk/common/crypto/random.h"
#include "sdk/common/json/json.h"
#include "sdk/common/text/str_dup.h"
#include "sdk/common/text/str_hex.h"
#include "services/websocket/app_websocket.h"
#include "services/websocket/app_websocket_answer.h"

#define ID ((unsigned)(uintptr_t)this)

void AppWebsocket::Challenge(json_io& msg, u16 root)
{
    AppWebsocketAnswer answer("AppChallengeResult");
    if (websocket && websocket->IsSystemClient()) answer.msg->add_bool(answer.root, "sysClient", true);
    byte random[8];
    random_bytes(random, sizeof(random));
    str::bytes_to_hex(random, sizeof(random), challenge);
    answer.msg->add_string(answer.root, "challenge", challenge);
    ClearIdentity();
    SendAnswer(*answer.msg, false);
    InstanceLogPrintf(log, appLogFlag, "AppWebsocket(%08x)::AppWebsocketRecv", ID);
    Recv();
}

bool AppWebsocket::DigestMatches(const char* digest, const char* password)
{
    if (!*challenge) return false;
    char expected[appDigestSize];
    AppLoginDigest(app, domain, sip, guid, dn, info, challenge, password, expected);
    return AppDigestEqual(expected, digest);
}

void AppWebsocket::Login(json_io& msg, u16 root)
{
    const char* a = msg.get_string(root, "app");
    const char* d = msg.get_string(root, "domain");
    const char* s = msg.get_string(root, "sip");
    const char* g = msg.get_string(root, "guid");
    const char* n = msg.get_string(root, "dn");
    const char* digest = msg.get_string(root, "digest");
    u16 infoBase = msg.get_object(root, "info");

    std::vector<char> infoText;
    bool infoFits = true;
    if (infoBase != json_io::NONE) {
        infoText.resize(maxInfo);
        char* cursor = infoText.data();
        infoFits = msg.encode_to_string(infoBase, &cursor, 0xFFFF, infoText.data() + infoText.size());
        const char* appobj = msg.get_string(infoBase, "appobj");
        if (appobj && s && !strcmp(appobj, s)) appObjectIsUser = true;
    }

    AppWebsocketAnswer answer("AppLoginResult");
    json_io& out = *answer.msg;
    out.add_string(answer.root, "app", a);
    out.add_string(answer.root, "domain", ServiceDomain());
    if (!d || !s || !g || !n) {
        SendAnswer(out, false);
        Fail();
        return;
    }
    ClearIdentity();
    domain = str_dup(d);
    sip = str_dup(s);
    guid = str_dup(g);
    dn = str_dup(n);
    app = str_dup(a);
    free(info);
    info = infoBase != json_io::NONE && infoFits ? str_dup(infoText.data()) : nullptr;
    if (!a || !digest || !infoFits) {
        if (!infoFits)
            InstanceLogPrintf(log, appLogFlag, "AppWebsocket(%08x)::AppLogin info beyond %u bytes refused", ID,
                              (unsigned)maxInfo);
        SendAnswer(out, false);
        Fail();
        return;
    }

    const char* password = websocket && websocket->IsSystemClient() ? "" : LoginPassword();
    if (!password) {
        free(pendingDigest);
        pendingDigest = str_dup(digest);
        RequestLoginPassword(msg, infoBase);
        return;
    }
    const char* domainPassword = nullptr;
    bool match = DigestMatches(digest, password);
    if (!match && (domainPassword = DomainPassword(domain))) match = DigestMatches(digest, domainPassword);
    if (!match) {
        challenge[0] = 0;
        SendAnswer(out, false);
        Fail();
        return;
    }
    AppSessionKey(challenge, domainPassword ? domainPassword : password, sessionKey);
    challenge[0] = 0;
    out.add_bool(answer.root, "ok", true);
    loggedIn = true;
    SendAnswer(out, true);
    if (AppWebsocketLoginComplete(msg, infoBase)) Recv();
}

void AppWebsocket::CheckLogin(json_io& msg, u16 root)
{
    Recv();
    AppCheckLogin(msg.get_string(root, "src"), msg.get_string(root, "app"), msg.get_string(root, "domain"),
                  msg.get_string(root, "challenge"), msg.get_string(root, "digest"));
}

void AppWebsocket::AppCheckLogin(const char* src, const char* checkApp, const char* checkDomain,
                                 const char* checkChallenge, const char* digest)
{
    AppWebsocketAnswer answer("AppCheckLoginResult");
    answer.msg->add_string(answer.root, "src", src);
    const char* password = LoginPassword();
    if (!checkDomain || !*checkDomain) checkDomain = domain;
    // Without a password nothing can be proven.
    if (checkApp && checkChallenge && digest && password) {
        char expected[appDigestSize];
        AppLoginDigest(checkApp, checkDomain, "", "", "", nullptr, checkChallenge, password, expected);
        if (AppDigestEqual(expected, digest)) answer.msg->add_bool(answer.root, "ok", true);
    }
    if (websocket) SendAnswer(*answer.msg, false);
}

#include "services/websocket/app_websocket.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "sdk/common/app_platform/app_log.h"
#include "sdk/common/base/build_number.h"
#include "sdk/common/json/json.h"
#include "sdk/common/text/str_dup.h"
#include "services/websocket/app_build_check.h"
#include "services/websocket/app_websocket_answer.h"

#define ID ((unsigned)(uintptr_t)this)

AppWebsocket::AppWebsocket(IWebserverPlugin* plugin, IInstanceLog* log, JsonApiProvider* apiProviders)
    : log(log), apiProviders(apiProviders)
{
    InstanceLogPrintf(log, appLogFlag, "AppWebsocket(%08x)::AppWebsocket", ID);
    if (plugin) plugin->WebsocketAccept(this);
}

AppWebsocket::~AppWebsocket()
{
    ClearIdentity();
    free(pendingDigest);
    free(info);
    free(fragment);
    websocket = nullptr;
    // Every handler hears of its open sends, then of the end.
    while (!apiHandlers.empty()) {
        UJsonApi* api = apiHandlers.front();
        for (; api->pendingSends; api->pendingSends--) api->SendResult();
        apiHandlers.erase(apiHandlers.begin());
        api->Closed();
    }
    InstanceLogPrintf(log, appLogFlag, "AppWebsocket(%08x)::~AppWebsocket", ID);
}

void AppWebsocket::ClearIdentity()
{
    for (char** s : {&domain, &sip, &guid, &dn, &app}) {
        free(*s);
        *s = nullptr;
    }
}

void AppWebsocket::WebsocketConnectComplete(IWebsocket* ws)
{
    websocket = ws;
    websocket->Recv();
}

char* AppWebsocket::WebsocketRecvBuffer(size_t length)
{
    char* buffer = (char*)malloc(length + 1);
    buffer[length] = 0;
    return buffer;
}

void AppWebsocket::WebsocketFreeBuffer(char* buffer)
{
    free(buffer);
}

void AppWebsocket::WebsocketCloseComplete(IWebsocket* ws)
{
    InstanceLogPrintf(log, appLogFlag, "AppWebsocket(%08x)::WebsocketCloseComplete", ID);
    delete ws;
    websocket = nullptr;
    InstanceLogPrintf(log, appLogFlag, "AppWebsocket(%08x)::AppWebsocketClosed", ID);
    AppWebsocketClosed();
}

void AppWebsocket::Recv()
{
    if (websocket) websocket->Recv();
}

void AppWebsocket::Fail()
{
    InstanceLogPrintf(log, appLogFlag, "AppWebsocket(%08x)::Error", ID);
    if (websocket) websocket->Close();
}

void AppWebsocket::WebsocketRecvResult(IWebsocket* ws, char* buffer, size_t length, bool text, bool more)
{
    if (fragment) {
        if (length > maxMessage - fragmentLength) {
            InstanceLogPrintf(log, appLogFlag, "AppWebsocket(%08x)::WebsocketRecvResult message beyond %u bytes", ID,
                              (unsigned)maxMessage);
            free(buffer);
            free(fragment);
            fragment = nullptr;
            fragmentLength = 0;
            Fail();
            return;
        }
        char* joined = (char*)malloc(fragmentLength + length + 1);
        memcpy(joined, fragment, fragmentLength);
        memcpy(joined + fragmentLength, buffer, length);
        free(fragment);
        free(buffer);
        buffer = joined;
        length += fragmentLength;
        buffer[length] = 0;
        fragment = nullptr;
        fragmentLength = 0;
    }
    if (more) {
        if (length > maxMessage) {
            free(buffer);
            Fail();
            return;
        }
        fragment = buffer;
        fragmentLength = length;
        Recv();
        return;
    }
    if (loggedIn) InstanceLogPrintf(log, appLogFlag, "AppWebsocket(%08x)::AppWebsocketRecvResult %s %u bytes", ID,
                                    text ? "text" : "binary", (unsigned)length);
    if (!text) {
        // Binary data is for a logged-in client only, like every message but the open ones.
        if (!loggedIn) {
            free(buffer);
            Fail();
            return;
        }
        AppWebsocketBinaryMessage(buffer, length);
        free(buffer);
        return;
    }
    TextMessage(buffer, length);
}

void AppWebsocket::TextMessage(char* text, size_t length)
{
    text[length] = 0;
    auto msg = std::make_unique<json_io>(text);
    u16 root = msg->decode() ? msg->get_first(json_io::OBJECT, json_io::NONE) : json_io::NONE;
    const char* mt = root == json_io::NONE ? nullptr : msg->get_string(root, "mt");
    if (!mt) {
        free(text);
        Fail();
        return;
    }
    Dispatch(*msg, root, mt);
    free(text);
}

void AppWebsocket::Dispatch(json_io& msg, u16 root, const char* mt)
{
    const char* api = msg.get_string(root, "api");
    if (!strcmp(mt, "KeepAlive")) Recv();
    else if (!strcmp(mt, "CheckBuild")) CheckBuild(msg, root);
    else if (!strcmp(mt, "AppChallenge")) {
        const char* user = msg.get_string(root, "user");
        // A refused user gets no answer, and the session reads no more.
        if (user && !AcceptUser(user)) return;
        Challenge(msg, root);
    }
    else if (!strcmp(mt, "AppLogin")) Login(msg, root);
    else if (!strcmp(mt, "AppCheckLogin")) CheckLogin(msg, root);
    else if (!loggedIn) Fail();
    else if (api) Api(msg, root, mt, api);
    else if (!strcmp(mt, "AppInfo")) Info(msg, root);
    else if (!strcmp(mt, "Test")) Test(msg, root);
    else if (!strcmp(mt, "PbxInfo")) PbxInfo(msg, root, mt);
    else AppWebsocketMessage(msg, root, mt, msg.get_string(root, "src"));
}

void AppWebsocket::SendAnswer(json_io& msg, bool counted)
{
    int len = msg.encode(AppWebsocketAnswer::roomSize);
    if (len < 0) {
        InstanceLogPrintf(log, appLogFlag, "AppWebsocket(%08x)::SendAnswer answer too long, not sent", ID);
        return;
    }
    if (counted) sendCount++;
    InstanceLogPrintf(log, appLogFlag, "AppWebsocket(%08x)::AppWebsocketMessageSend %d bytes connected:%s", ID, len,
                      websocket ? "true" : "false");
    if (websocket) websocket->Send(msg.text, (size_t)len, true);
}

void AppWebsocket::AppWebsocketMessageSend(json_io& msg, char* buffer)
{
    msg.text = buffer;
    int len = msg.encode();
    InstanceLogPrintf(log, appLogFlag, "AppWebsocket(%08x)::AppWebsocketMessageSend %d bytes connected:%s", ID, len,
                      websocket ? "true" : "false");
    if (websocket) websocket->Send(buffer, (size_t)len, true);
}

void AppWebsocket::AppWebsocketMessageSend(const char* text)
{
    size_t len = strlen(text);
    InstanceLogPrintf(log, appLogFlag, "AppWebsocket(%08x)::AppWebsocketMessageSend %u bytes connected:%s", ID,
                      (unsigned)len, websocket ? "true" : "false");
    if (websocket) websocket->Send(text, len, true);
}

void AppWebsocket::AppWebsocketSendBinary(const void* data, size_t length)
{
    if (websocket) websocket->Send(data, length, false);
}

void AppWebsocket::AppWebsocketMessageComplete()
{
    InstanceLogPrintf(log, appLogFlag, "AppWebsocket(%08x)::AppWebsocketMessageComplete connected:%s", ID,
                      websocket ? "true" : "false");
    Recv();
}

void AppWebsocket::Info(json_io& msg, u16 root)
{
    const char* which = msg.get_string(root, "app");
    if (!which || !*which) which = app;
    // No app at all: dropped, and the session reads no more.
    if (!which || !*which) return;
    AppWebsocketAnswer answer("AppInfoResult");
    json_io& out = *answer.msg;
    out.add_string(answer.root, "src", msg.get_string(root, "src"));
    if (appObjectIsUser) {
        out.add_string(answer.root, "app", which);
        u16 infoBase = out.add_object(answer.root, "info");
        InstanceLogPrintf(log, appLogFlag, "AppWebsocket(%08x)::AppWebsocketAppInfo app:%s", ID, which);
        AppInfo(which, out, infoBase);
        u16 serviceBase = out.add_object(answer.root, "serviceInfo");
        InstanceLogPrintf(log, appLogFlag, "AppWebsocket(%08x)::AppWebsocketServiceInfo app:%s", ID, which);
        ServiceInfo(which, out, serviceBase);
        out.add_string(answer.root, "deviceapp", DeviceApp(which));
    }
    else {
        out.add_bool(answer.root, "error", true);
        out.add_string(answer.root, "errorText", "not allowed on this connection");
    }
    SendAnswer(out, false);
    InstanceLogPrintf(log, appLogFlag, "AppWebsocket(%08x)::AppWebsocketRecv", ID);
    Recv();
}

void AppWebsocket::Test(json_io& msg, u16 root)
{
    AppWebsocketAnswer answer("TestResult");
    answer.msg->add_string(answer.root, "src", msg.get_string(root, "src"));
    SendAnswer(*answer.msg, true);
    InstanceLogPrintf(log, appLogFlag, "AppWebsocket(%08x)::AppWebsocketRecv", ID);
    Recv();
}

void AppWebsocket::PbxInfo(json_io& msg, u16 root, const char* mt)
{
    if (appObjectIsUser) {
        AppWebsocketMessage(msg, root, mt, msg.get_string(root, "src"));
        return;
    }
    AppWebsocketAnswer answer("PbxInfoResult");
    answer.msg->add_string(answer.root, "src", msg.get_string(root, "src"));
    answer.msg->add_bool(answer.root, "error", true);
    answer.msg->add_string(answer.root, "errorText", "not allowed on this connection");
    SendAnswer(*answer.msg, true);
    InstanceLogPrintf(log, appLogFlag, "AppWebsocket(%08x)::AppWebsocketRecv", ID);
    Recv();
}

void AppWebsocket::CheckBuild(json_io& msg, u16 root)
{
    const char* build = BuildPath();
    if (!build) build = HUBLIO_BUILD_NUMBER;
    AppWebsocketAnswer answer("CheckBuildResult");
    std::string url;
    if (AppBuildUrl(msg.get_string(root, "url"), build, &url)) answer.msg->add_string(answer.root, "url", url.c_str());
    SendAnswer(*answer.msg, false);
    InstanceLogPrintf(log, appLogFlag, "AppWebsocket(%08x)::AppWebsocketRecv", ID);
    Recv();
}

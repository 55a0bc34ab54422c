// API handlers: routing of "api" messages, their sends, and the send completions of the session.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "sdk/common/app_platform/app_log.h"
#include "sdk/common/json/json.h"
#include "services/websocket/app_websocket.h"

#define ID ((unsigned)(uintptr_t)this)

void AppWebsocket::Api(json_io& msg, u16 root, const char* mt, const char* api)
{
    const char* src = msg.get_string(root, "src");
    for (UJsonApi* h : apiHandlers) {
        if (!strcmp(h->Name(), api)) {
            h->Message(msg, root, mt, src);
            return;
        }
    }
    if (apiProviders && ApiAllowed()) {
        for (JsonApiProvider* p = apiProviders; p; p = p->next) {
            if (strcmp(p->Name(), api)) continue;
            if (UJsonApi* h = p->CreateJsonApi(this)) {
                h->Message(msg, root, mt, src);
                return;
            }
            break;
        }
    }
    // Nobody takes the message: the session reads on instead of waiting for a completion that
    // never comes.
    AppWebsocketMessageComplete();
}

void AppWebsocket::RegisterJsonApi(UJsonApi* api)
{
    if (std::find(apiHandlers.begin(), apiHandlers.end(), api) == apiHandlers.end()) apiHandlers.push_back(api);
}

void AppWebsocket::UnRegisterJsonApi(UJsonApi* api)
{
    apiHandlers.erase(std::remove(apiHandlers.begin(), apiHandlers.end(), api), apiHandlers.end());
}

void AppWebsocket::JsonApiMessageSend(json_io& msg, char* buffer, UJsonApi* api)
{
    AppWebsocketMessageSend(msg, buffer);
    if (api) PendingSend(api);
    else sendCount++;
}

void AppWebsocket::JsonApiMessageSendText(const char* text, UJsonApi* api)
{
    AppWebsocketMessageSend(text);
    if (api) PendingSend(api);
    else sendCount++;
}

void AppWebsocket::JsonApiMessageComplete()
{
    AppWebsocketMessageComplete();
}

// Handlers with sends pending stay at the front, in the order of their first pending send, so
// that completions (which come in send order) find their handler first.
void AppWebsocket::PendingSend(UJsonApi* api)
{
    if (api->pendingSends == 0) {
        UnRegisterJsonApi(api);
        auto idle = std::find_if(apiHandlers.begin(), apiHandlers.end(), [](UJsonApi* h) { return h->pendingSends == 0; });
        apiHandlers.insert(idle, api);
    }
    api->pendingSends++;
}

void AppWebsocket::WebsocketSendResult(IWebsocket* ws)
{
    InstanceLogPrintf(log, appLogFlag, "AppWebsocket(%08x)::WebsocketSendResult() connected=%x sendCount=%u", ID,
                      loggedIn ? 1u : 0u, (unsigned)sendCount);
    if (!loggedIn) return;
    if (sendCount > 0) {
        sendCount--;
        return;
    }
    InstanceLogPrintf(log, appLogFlag, "AppWebsocket(%08x)::AppWebsocketSendResult()", ID);
    if (!apiHandlers.empty() && apiHandlers.front()->pendingSends) {
        UJsonApi* h = apiHandlers.front();
        if (--h->pendingSends == 0) {
            apiHandlers.erase(apiHandlers.begin());
            apiHandlers.push_back(h);
        }
        h->SendResult();
        return;
    }
    AppWebsocketSendResult();
}

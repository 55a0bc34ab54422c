// A media session's requests on arbitrary text. The first byte picks the session's path
// ("/audio", "/video", "/appsharing", a viewer's), the rest is a run of lines, each one
// websocket text frame to the logged-in session. The transport answers every set-up and
// connect; at the end the websocket closes and every media session completes its close: the
// session must be gone, with every answer a complete JSON text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "media_io/media_io_settings.h"
#include "sdk/common/app_platform/app_service_args.h"
#include "services/media/app_client_media.h"
#include "services/media/app_client_media_session.h"
#include "test/services/media/media_doubles.h"
#include "test/services/websocket/test_session.h"

namespace {

struct Service {
    Service()
    {
        // No certificate chain is checked here: no context loads the system's CA store.
        setenv("SSL_CERT_FILE", "/dev/null", 1);
        setenv("SSL_CERT_DIR", "/nonexistent", 1);
        mux = IoMux::Create(false, 0, false);
        start.appName = "medialib";
        start.appPassword = "secret";
        start.webserver = "webserver";
        service = new AppClientMedia(mux, &plugins, AppClientMediaProviders{}, &start, &settings, &parts);
    }
    IoMux* mux;
    AppStartArgs start;
    MediaIoSettings settings;
    TestParts parts;
    TestPluginProvider plugins{&parts.log};
    AppClientMedia* service;
};

bool IsJson(const std::string& text)
{
    std::string copy = text;
    auto json = std::make_unique<json_io>(copy.data());
    return json->decode();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Service s;
    static const char* const paths[] = {"/audio", "/video", "/appsharing", "/appsharing/7/"};
    if (size == 0) return 0;
    s.parts.log.clear();
    s.plugins.plugin->accepted = nullptr;
    s.service->WebserverWebsocketListenResult(s.plugins.plugin, paths[data[0] % 4], nullptr, nullptr);
    UWebsocket* user = s.plugins.plugin->accepted;
    if (!user) __builtin_trap();
    WebsocketRecord record;
    TestWebsocket* ws = new TestWebsocket(s.mux, user, &record);
    user->WebsocketConnectComplete(ws);
    if (!LogIn(ws, &record)) __builtin_trap();
    std::string text((const char*)data + 1, size - 1);
    size_t answered = s.parts.media.size();
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (!ws->Deliver(text.substr(at, end - at))) break;
        at = end + 1;
        // The transport answers what it was asked.
        for (; answered < s.parts.media.size(); answered++) {
            DoubleMedia* m = s.parts.media[answered];
            if (m->init) m->user->MediaInitializeComplete(m, new MediaConfig());
        }
        for (DoubleMedia* m : s.parts.media)
            if (m && m->remote && !m->closeCalls && m->iceRole >= 0) {
                m->iceRole = -1;
                m->user->MediaConnectResult(m, nullptr);
            }
    }
    for (const auto& f : record.sent)
        if (f.text && !IsJson(f.data)) __builtin_trap();
    ws->Close();
    s.mux->RunExecs();
    for (int round = 0; round < 3; round++) {
        for (DoubleMedia*& m : s.parts.media)
            if (m && m->closeCalls) {
                DoubleMedia* closing = m;
                m = nullptr;
                closing->user->MediaCloseComplete(closing);
            }
        s.mux->RunExecs();
    }
    s.parts.media.clear();
    if (!record.closed) __builtin_trap();
    return 0;
}

#pragma once
// A media service over test parts, with a web-server plug-in of the test: clients open
// websockets on a path, log in and exchange messages; the fixture shuts the service down at the
// end and checks that every device service closed.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "media_io/media_io_settings.h"
#include "sdk/common/app_platform/app_service_args.h"
#include "sdk/common/service/openssl_shared/ssl.h"
#include "services/media/app_client_media.h"
#include "services/media/app_client_media_session.h"
#include "test/sdk/common/loop/loop_fixture.h"
#include "test/services/media/media_doubles.h"
#include "test/services/websocket/test_session.h"

struct MediaClient {
    AppClientMediaSession* session = nullptr;
    TestWebsocket* ws = nullptr;  // null once closed
    WebsocketRecord record;

    // The texts sent since the last call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        for (const auto& f : record.sent) out.push_back(f.data);
        record.sent.clear();
        return out;
    }
    bool Send(const std::string& json, bool text = true) { return ws && ws->Deliver(json, text); }
};

class MediaServiceTest : public LoopTest {
protected:
    void Start()
    {
        // One certificate for every test of the program: making a key pair takes long. No test
        // checks a certificate chain, so no context loads the system's CA store either.
        static std::string certificate;
        if (certificate.empty()) {
            setenv("SSL_CERT_FILE", "/dev/null", 1);
            setenv("SSL_CERT_DIR", "/nonexistent", 1);
            size_t length = 0;
            byte* pem = GetSSLProvider()->CreateCertificate(nullptr, &length, 0);
            certificate.assign((const char*)pem, length);
            free(pem);
        }
        settings.SetCertificate((const u8*)certificate.data(), certificate.size());
        start.appName = "medialib";
        start.appPassword = "secret";
        start.webserver = "webserver";
        start.webserverPath = "/medialib";
        service = new AppClientMedia(mux, &plugins, AppClientMediaProviders{}, &start, &settings, &parts);
        parts.log.clear();
    }
    // A client on path, logged in; null when the service refused the websocket.
    MediaClient* Open(const char* path)
    {
        TestPlugin* plugin = plugins.plugin;
        plugin->accepted = nullptr;
        service->WebserverWebsocketListenResult(plugin, path, "localhost", "origin");
        if (!plugin->accepted) return nullptr;
        clients.push_back(std::make_unique<MediaClient>());
        MediaClient* c = clients.back().get();
        c->session = static_cast<AppClientMediaSession*>(static_cast<AppWebsocket*>(plugin->accepted));
        c->ws = new TestWebsocket(mux, plugin->accepted, &c->record);
        c->session->WebsocketConnectComplete(c->ws);
        EXPECT_TRUE(LogIn(c->ws, &c->record));
        c->record.sent.clear();
        return c;
    }
    void Close(MediaClient* c)
    {
        c->ws->Close();
        c->ws = nullptr;
        Drain();
    }
    void Drain()
    {
        for (int i = 0; i < 100 && mux->HasQueuedCalls(); i++) mux->RunExecs();
    }
    // Ends every open media session as the transport would, from the test's side.
    void CompleteMediaCloses()
    {
        for (size_t i = 0; i < parts.media.size(); i++) {
            DoubleMedia* m = parts.media[i];
            if (m && m->closeCalls) {
                parts.media[i] = nullptr;
                m->user->MediaCloseComplete(m);
            }
        }
    }
    // The shutdown of the service, with the device's close answered.
    void ShutDown()
    {
        service->Shutdown();
        Drain();
        if (parts.phone && parts.phone->user && !parts.phone->calls.empty() && parts.phone->calls.back() == "close")
            parts.phone->user->CloseAudioPhoneComplete();
        Drain();
        if (parts.video && parts.video->user && !videoClosed) {
            videoClosed = true;
            parts.video->user->CloseVideoIoComplete();
        }
        if (parts.sharing && parts.sharing->user && !sharingClosed) {
            sharingClosed = true;
            parts.sharing->user->CloseAppSharingIoComplete();
        }
        service->WebserverPluginClose(plugins.plugin, 0, true);
        Drain();
    }
    void TearDown() override
    {
        if (service) {
            for (auto& c : clients)
                if (c->ws) Close(c.get());
            CompleteMediaCloses();
            Drain();
            ShutDown();
            EXPECT_EQ(service->AudioIo(), nullptr);
            EXPECT_EQ(service->AppSharingIo(), nullptr);
            EXPECT_EQ(service->GetVideoIo(), nullptr);
            delete service;
        }
        LoopTest::TearDown();
    }

    AppStartArgs start;
    MediaIoSettings settings;
    TestParts parts;
    CallLog& log = parts.log;
    TestPluginProvider plugins{&parts.log};
    AppClientMedia* service = nullptr;
    std::vector<std::unique_ptr<MediaClient>> clients;
    bool videoClosed = false, sharingClosed = false;
};

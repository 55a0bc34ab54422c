#pragma once
// Our media services with the program's media provider and the real socket providers, each on
// its own loopback address (127.0.0.2, .3, ...; the machine shows these alone), driven as their
// web clients drive them: a service started, a web client logged in on a path, the
// "ConnectChannel" that joins one service's connection to another's, and the answers the test's
// audio device and plug-in give a service that shuts down.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "media_io/media_io_settings.h"
#include "platform/interfaces/interfaces_testing.h"
#include "sdk/common/app_platform/app_service_args.h"
#include "sdk/common/socket/tcpsocket_provider.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "services/media/app_client_media.h"
#include "test/sdk/common/loop/loop_fixture.h"
#include "test/services/media/media_doubles.h"
#include "test/services/websocket/test_session.h"

// The program's media provider with the test's audio device, and neither video nor sharing.
class ProgramMediaParts : public TestParts {
public:
    ProgramMediaParts() { withVideo = withSharing = false; }
    IMediaProvider* CreateMediaProvider() override { return program.CreateMediaProvider(); }
    AppClientMediaParts program;
};

// One service: its address, the addresses its connections leave out (the other services' and
// 127.0.0.1), and the parts the test hands it.
template <class Parts = ProgramMediaParts>
struct LoopbackService {
    LoopbackService(const char* address, const char* exclude) : address(address)
    {
        settings.SetExcludeInterfaces(exclude);
        start.appName = "medialib";
        start.appPassword = "secret";
        start.webserver = "webserver";
    }
    // A service that shuts down waits for its audio device's close and the plug-in's: each is
    // answered once. True once both are.
    bool AnswerShutdown()
    {
        FakeAudioPhone* phone = parts.phone;
        if (!phoneClosed && phone && !phone->calls.empty() && phone->calls.back() == "close") {
            phoneClosed = true;
            phone->user->CloseAudioPhoneComplete();
        }
        if (!pluginClosed && !parts.log.empty() && parts.log.back() == "plugin close") {
            pluginClosed = true;
            service->WebserverPluginClose(plugins.plugin, 0, true);
        }
        return phoneClosed && pluginClosed;
    }

    const char* address;
    MediaIoSettings settings;
    AppStartArgs start;
    Parts parts;
    TestPluginProvider plugins{&parts.log};
    AppClientMedia* service = nullptr;
    bool phoneClosed = false, pluginClosed = false;
};

// The "channels" of a service's "AllocChannelResult", which the other service's "ConnectChannel"
// carries; "" when there are none.
inline std::string AllocatedChannels(const std::string& result)
{
    size_t at = result.find("\"channels\":");
    if (at == std::string::npos) return "";
    return result.substr(at + 11, result.size() - at - 12);
}

// The "ConnectChannel" that joins a service's connection to the other service's, given the
// other's allocated channels. otherControls: the other service is the ICE-controlling side and
// the DTLS client.
inline std::string ConnectServicesRequest(const std::string& channel, bool otherControls, const std::string& otherChannels)
{
    return R"({"mt":"ConnectChannel","channel":")" + channel + R"(","type":"RemoteRtp","remoteIceRole":")" +
           (otherControls ? "controlling" : "controlled") + R"(","remoteDtlsRole":")" +
           (otherControls ? "active" : "passive") + R"(","channels":)" + otherChannels + "}";
}

class LoopbackServicesTest : public LoopTest {
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        // No test checks a certificate chain: no context loads the system's CA store.
        setenv("SSL_CERT_FILE", "/dev/null", 1);
        setenv("SSL_CERT_DIR", "/nonexistent", 1);
        std::vector<PlatformInterface> interfaces;
        for (int i = 0; i < addresses; i++)
            interfaces.push_back({"en" + std::to_string(i), "127.0.0." + std::to_string(2 + i)});
        PlatformSetInterfaces(interfaces);
    }
    // After the test has deleted its services.
    void TearDown() override
    {
        PlatformUseRealInterfaces();
        LoopTest::TearDown();
    }
    template <class Parts>
    void Start(LoopbackService<Parts>& s)
    {
        s.service = new AppClientMedia(mux, &s.plugins, AppClientMediaProviders{nullptr, &udp, &tcp, nullptr}, &s.start,
                                       &s.settings, &s.parts);
    }
    // A web client of the service on path, logged in, with nothing recorded yet.
    template <class Parts>
    void Login(LoopbackService<Parts>& s, const std::string& path, TestWebsocket*& ws, WebsocketRecord& record)
    {
        s.plugins.plugin->accepted = nullptr;
        s.service->WebserverWebsocketListenResult(s.plugins.plugin, path.c_str(), nullptr, nullptr);
        ASSERT_NE(s.plugins.plugin->accepted, nullptr) << s.address << " " << path;
        ws = new TestWebsocket(mux, s.plugins.plugin->accepted, &record);
        s.plugins.plugin->accepted->WebsocketConnectComplete(ws);
        ASSERT_TRUE(LogIn(ws, &record)) << s.address << " " << path;
        record.sent.clear();
    }

    int addresses = 2;  // how many of 127.0.0.2, .3, ... the machine shows, as en0, en1, ...
    UDPSocketProvider udp;
    TCPSocketProvider tcp;
};

// The service's platform connection over a real Unix-domain socket, driven by the scripted
// platform of scripts/app_platform_peer.py: the messages in order, split and merged frames,
// bodies that are no JSON, an oversize length, instance start and stop, and the core's shutdown
// when the platform asks for it or the link is lost.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "sdk/common/socket/udsocket_provider.h"
#include "test/interop/sdk/common/service/openssl_shared/peer_process.h"
#include "test/sdk/common/app_platform/recording_app_service.h"
#include "test/sdk/common/loop/loop_fixture.h"
#include "test/test_paths.h"

namespace {

using Events = std::vector<std::string>;

class AppPlatformPythonTest : public LoopTest {
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "hublio-platform-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        LoopTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    // Runs the service against the peer's scenario until the loop has shut down; the peer's lines.
    std::vector<std::string> Run(const char* scenario, Events* events)
    {
        std::string path = dir + "/" + scenario;
        PeerProcess peer("/usr/bin/python3",
                         {std::string(HublioSourceDir()) + "/scripts/app_platform_peer.py", path, scenario},
                         dir + "/" + scenario + ".txt", false);
        EXPECT_TRUE(peer.WaitFor("listening"));
        UDSocketProvider provider;
        AppServiceArgs args;
        args.appServiceID = "hublio-test";
        args.socketPath = path.c_str();
        args.logFlags = 0x8001;
        {
            RecordingAppService service(mux, &provider, &args);
            mux->Run();
            *events = service.events;
            EXPECT_STREQ(service.PlatformDns(), std::string(scenario) == "session" ? "192.0.2.53" : nullptr);
            ExpectLoopIdle();
        }
        EXPECT_TRUE(peer.WaitFor("done"));
        std::vector<std::string> lines;
        std::istringstream in(peer.Output());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::string dir;
};

const char* initLine =
    R"(recv {"appServiceID": "hublio-test", "apps": [{"name": "phone", "wsOnly": true}, {"name": "users"}], )"
    R"("mt": "AppServiceInitConnection", "version": {"build": "0", "id": "hublio", "label": "hublio 0"}})";

std::string StatusLine(const char* name, bool status)
{
    return std::string(R"(recv {"appDomain": "d", "appName": ")") + name +
           R"(", "controls": [{"api": "PbxApi", "lang": "web/phone.lang", "png": "web/phone.png", "uri": "web/phone.htm", "wildcard": true}], "mt": "AppStatusUpdate", "status": )" +
           (status ? "true" : "false") + "}";
}

TEST_F(AppPlatformPythonTest, PlatformMessagesInOrderThenStopClosesTheCore)
{
    Events events;
    std::vector<std::string> lines = Run("session", &events);
    // The instances saw the certificate, their log flags and the domain credentials, each once,
    // in the order the platform sent them; the b instance was stopped by the core's shutdown.
    EXPECT_EQ(events, (Events{"start a@d", "cert a@d CERTIFICATE", "domain a@d example.org pw", "start b@d",
                              "cert b@d CERTIFICATE", "stop a@d flags 4660", "stop b@d flags 0"}));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "listening", initLine, StatusLine("a", true),
                         R"(recv {"appDomain": "d", "appName": "b", "controls": [{"api": "PbxApi", "lang": "/phone.lang", "png": "/phone.png", "uri": "/phone.htm", "wildcard": true}], "mt": "AppStatusUpdate", "status": true})",
                         StatusLine("a", false),
                         R"(recv {"appDomain": "d", "appName": "b", "controls": [{"api": "PbxApi", "lang": "/phone.lang", "png": "/phone.png", "uri": "/phone.htm", "wildcard": true}], "mt": "AppStatusUpdate", "status": false})",
                         R"(recv {"appServiceID": "hublio-test", "mt": "AppServiceCloseComplete"})", "done"}));
}

// A length no platform sends, and a platform that goes away: either way the link is dropped
// and the whole core shuts down.
TEST_F(AppPlatformPythonTest, OversizeLengthOrLostPlatformShutsTheCoreDown)
{
    for (const char* scenario : {"oversize", "close"}) {
        SCOPED_TRACE(scenario);
        Events events;
        std::vector<std::string> lines = Run(scenario, &events);
        EXPECT_TRUE(events.empty());
        std::vector<std::string> expected = {"listening", initLine};
        if (std::string(scenario) == "oversize") expected.push_back("closed");
        expected.push_back("done");
        EXPECT_EQ(lines, expected);
        delete mux;
        mux = IoMux::Create(false, 0, false);
    }
}

}

// A service without platform: instances started and stopped by its owner, the checks on what
// the platform may name, log flags and certificates, and the stop of every instance when the
// loop shuts down.
#include <gtest/gtest.h>

#include "test/sdk/common/app_platform/recording_app_service.h"
#include "test/sdk/common/loop/loop_fixture.h"

namespace {

using Events = std::vector<std::string>;

class AppServiceTest : public LoopTest {
protected:
    AppStartArgs Start(const char* name, const char* domain)
    {
        AppStartArgs a;
        a.appName = name;
        a.appDomain = domain;
        a.logFlags = 3;
        return a;
    }
    AppServiceArgs args = [] {
        AppServiceArgs a;
        a.appServiceID = "svc";
        a.logFlags = 0x8001;
        return a;
    }();
};

// What the platform (or the owner) may name: instances without names and instances that run
// already are refused without harm; unknown names in stop, log flags and domain change nothing.
TEST_F(AppServiceTest, StartsOnlyNamedNewInstancesAndIgnoresUnknownOnes)
{
    RecordingAppService service(mux, nullptr, &args);
    struct {
        const char* name;
        const char* domain;
        bool starts;
    } cases[] = {
        {"a", "d", true}, {"a", "d", false}, {nullptr, "d", false}, {"", "d", false},
        {"b", nullptr, false}, {"b", "", true}, {"a", "e", true},
    };
    for (auto& c : cases) {
        AppStartArgs a = Start(c.name, c.domain);
        size_t before = service.events.size();
        service.AppStart(&a);
        EXPECT_EQ(service.events.size() > before, c.starts) << (c.name ? c.name : "null") << "@" << (c.domain ? c.domain : "null");
    }
    service.AppStop("x", "d");
    service.AppSetLogFlags("x", "d", 9);
    service.AppSetLogFlags(nullptr, "d", 9);
    service.AppDomain("x", "d", "dom", "pw");
    service.AppDomain("a", "d", "dom", "pw");
    service.AppSetLogFlags("a", "d", 9);
    service.AppStop("a", "d");
    EXPECT_EQ(service.events, (Events{"start a@d", "cert a@d none", "start b@", "cert b@ none", "start a@e",
                                      "cert a@e none", "domain a@d dom pw", "stop a@d flags 9"}));
    EXPECT_EQ(service.FindInstance("a", "d"), nullptr);
    service.AppStop("b", "");
    service.AppStop("a", "e");
    EXPECT_EQ(service.FindInstance("b", ""), nullptr);
}

// Certificates reach every running instance and every later one; SetLogFlags sets the mask of
// the service and of every instance.
TEST_F(AppServiceTest, CertificateAndLogFlagsReachEveryInstance)
{
    RecordingAppService service(mux, nullptr, &args);
    AppStartArgs a = Start("a", "d");
    service.AppStart(&a);
    service.SetCertificate("PEM");
    AppStartArgs b = Start("b", "d");
    service.AppStart(&b);
    service.SetCertificate("");
    service.SetLogFlags(0x55);
    EXPECT_EQ(service.logFlags, 0x55u);
    EXPECT_EQ(service.FindInstance("a", "d")->logFlags, 0x55u);
    EXPECT_EQ(service.FindInstance("b", "d")->logFlags, 0x55u);
    service.SetPlatformDns("ns");
    service.SetPlatformTz(nullptr);
    EXPECT_STREQ(service.PlatformDns(), "ns");
    EXPECT_EQ(service.PlatformTz(), nullptr);
    service.AppStop("a", "d");
    service.AppStop("b", "d");
    EXPECT_EQ(service.events, (Events{"start a@d", "cert a@d none", "cert a@d PEM", "start b@d", "cert b@d PEM",
                                      "cert a@d none", "cert b@d none", "stop a@d flags 85", "stop b@d flags 85"}));
}

// The loop's shutdown stops every instance, whether it stops inside Stop or a pass later, and
// completes only when the last one is gone; a start while stopping is refused.
TEST_F(AppServiceTest, LoopShutdownStopsEveryInstanceThenCompletes)
{
    for (bool later : {false, true}) {
        SCOPED_TRACE(later ? "stopped a pass later" : "stopped inside Stop");
        RecordingAppService service(mux, nullptr, &args, later);
        for (const char* name : {"c", "a", "b"}) {
            AppStartArgs s = Start(name, "d");
            service.AppStart(&s);
        }
        service.events.clear();
        mux->Shutdown();
        AppStartArgs s = Start("late", "d");
        service.AppStart(&s);
        mux->Run();
        EXPECT_EQ(service.events, (Events{"stop a@d flags 3", "stop b@d flags 3", "stop c@d flags 3"}));
        EXPECT_EQ(service.FindInstance("a", "d"), nullptr);
        ExpectLoopIdle();
        delete mux;
        mux = IoMux::Create(false, 0, false);
    }
}

}

// The trace-flag registry: global and per-service flags, services with app instances, the
// observers and what they are told.
#include <gtest/gtest.h>

#include "services/trace_flag_registry.h"
#include "test/sdk/common/app_platform/recording_app_service.h"
#include "test/sdk/common/loop/loop_fixture.h"

namespace {

class Log : public IInstanceLog {
public:
    explicit Log(u64 mask) { logFlags = mask; }
    const char* GetAppName() override { return "log"; }
    const char* GetAppDomain() override { return ""; }
};

struct Told {
    std::string name, domain;
    u64 flags;
    u8 disableHexdumps;
    UDebugLogFlags* source;
    bool operator==(const Told&) const = default;
};

class Observer : public UDebugLogFlags {
public:
    void LogFlagsChanged(TraceFlagRegistry* registry, const char* appName, const char* appDomain, u64 flags,
                         u8 disableHexdumps, UDebugLogFlags* source) override
    {
        told.push_back({appName ? appName : "(null)", appDomain ? appDomain : "(null)", flags, disableHexdumps, source});
    }
    std::vector<Told> told;
};

using TraceFlagRegistryTest = LoopTest;

// Which services a SetFlags reaches, and what it leaves: a table of names and domains over
// entries with and without names.
TEST_F(TraceFlagRegistryTest, SetFlagsReachesTheMatchingServices)
{
    struct {
        const char* name;
        const char* domain;
        u64 medialib, ringer, unnamed, global;
    } cases[] = {
        {nullptr, nullptr, 7, 7, 7, 7},
        {"medialib", nullptr, 7, 1, 1, 0},
        {"medialib", "", 7, 1, 1, 0},
        {"medialib", "other", 1, 1, 1, 0},
        {"", nullptr, 1, 1, 7, 0},
        {nullptr, "", 7, 7, 7, 0},
        {"nobody", nullptr, 1, 1, 1, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.name ? c.name : "null") + "@" + (c.domain ? c.domain : "null"));
        TraceFlagRegistry registry;
        Log medialib(0), ringer(0), unnamed(0);
        registry.AddService("medialib", "", &medialib, nullptr);
        registry.AddService("ringer", "", &ringer, nullptr);
        registry.AddService(nullptr, nullptr, &unnamed, nullptr);
        registry.SetFlags(nullptr, nullptr, 1, 0, nullptr);
        Observer o;
        registry.AddObserver(&o);
        registry.SetFlags(c.name, c.domain, 7, 1, &o);
        EXPECT_EQ(medialib.logFlags, c.medialib);
        EXPECT_EQ(ringer.logFlags, c.ringer);
        EXPECT_EQ(unnamed.logFlags, c.unnamed);
        EXPECT_EQ(registry.flags, c.global == 7 ? 7u : 1u);
        // Told at once with the global flags, then of the change, whatever it reached.
        ASSERT_EQ(o.told.size(), 2u);
        EXPECT_EQ(o.told[0], (Told{"(null)", "(null)", 1, 0, &o}));
        EXPECT_EQ(o.told[1], (Told{c.name ? c.name : "(null)", c.domain ? c.domain : "(null)", 7, 1, &o}));
        registry.RemoveObserver(&o);
        registry.SetFlags(nullptr, nullptr, 0, 0, nullptr);
        EXPECT_EQ(o.told.size(), 2u);
    }
}

// A service added later takes the global flags over its own mask; AnyServiceFlags follows the
// masks.
TEST_F(TraceFlagRegistryTest, AddServiceAppliesTheGlobalFlags)
{
    TraceFlagRegistry registry;
    EXPECT_FALSE(registry.AnyServiceFlags());
    Log a(0xFF);
    registry.AddService("a", "", &a, nullptr);
    EXPECT_EQ(a.logFlags, 0u);
    EXPECT_FALSE(registry.AnyServiceFlags());
    registry.SetFlags(nullptr, nullptr, 0x30, 0, nullptr);
    Log b(0x1);
    registry.AddService("b", "", &b, nullptr);
    EXPECT_EQ(b.logFlags, 0x30u);
    EXPECT_TRUE(registry.AnyServiceFlags());
    registry.SetFlags("a", nullptr, 0, 0, nullptr);
    registry.SetFlags("b", nullptr, 0, 0, nullptr);
    EXPECT_FALSE(registry.AnyServiceFlags());
}

// A service with app instances: the flags go to the service and to every running instance.
TEST_F(TraceFlagRegistryTest, FlagsReachEveryInstanceOfAnAppService)
{
    AppServiceArgs args;
    args.appServiceID = "remoteServices";
    RecordingAppService service(mux, nullptr, &args);
    for (const char* name : {"remoteServices", "remoteCitrixServices"}) {
        AppStartArgs start;
        start.appName = name;
        start.appDomain = "";
        start.logFlags = 0x8001;
        service.AppStart(&start);
    }
    TraceFlagRegistry registry;
    registry.AddService("remoteServices", "", &service, &service);
    EXPECT_EQ(service.logFlags, 0u);
    registry.SetFlags(nullptr, nullptr, 0x44, 0, nullptr);
    EXPECT_EQ(service.logFlags, 0x44u);
    EXPECT_EQ(service.FindInstance("remoteServices", "")->logFlags, 0x44u);
    EXPECT_EQ(service.FindInstance("remoteCitrixServices", "")->logFlags, 0x44u);
    service.AppStop("remoteServices", "");
    service.AppStop("remoteCitrixServices", "");
}

TEST_F(TraceFlagRegistryTest, RemovingAnUnknownObserverIsAProgrammingError)
{
    TraceFlagRegistry registry;
    Observer o;
    EXPECT_DEATH(registry.RemoveObserver(&o), "observer not registered");
}

}

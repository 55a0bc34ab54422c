#include "services/trace_flag_registry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "sdk/common/app_platform/app_service.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/log/debug_assert.h"
#include "sdk/common/text/str_dup.h"

namespace {

constexpr size_t initialCapacity = 16;

// A null text compares as the empty one.
bool Matches(const char* wanted, const char* have)
{
    return !wanted || !strcmp(wanted, have ? have : "");
}

void Apply(const TraceFlagEntry& e, u64 flags)
{
    if (e.appService) e.appService->SetLogFlags(flags);
    else if (e.log) e.log->logFlags = flags;
}

}

TraceFlagRegistry::TraceFlagRegistry()
{
    entries.reserve(initialCapacity);
    observers.reserve(initialCapacity);
}

TraceFlagRegistry::~TraceFlagRegistry()
{
    for (TraceFlagEntry& e : entries) {
        free(e.appName);
        free(e.appDomain);
    }
}

void TraceFlagRegistry::AddService(const char* name, const char* domain, IInstanceLog* service, AppService* appService)
{
    entries.push_back({str_dup(name), str_dup(domain), service, appService});
    Apply(entries.back(), flags);
}

void TraceFlagRegistry::SetFlags(const char* name, const char* domain, u64 newFlags, u8 newDisableHexdumps,
                                 UDebugLogFlags* source)
{
    if (!name && !domain) {
        flags = newFlags;
        disableHexdumps = newDisableHexdumps;
    }
    for (const TraceFlagEntry& e : entries)
        if (Matches(name, e.appName) && Matches(domain, e.appDomain)) Apply(e, newFlags);
    if (theDebug) {
        theDebug->SetTraceFlags(newFlags);
        theDebug->SetHexdumps(newDisableHexdumps == 0);
    }
    for (size_t i = 0; i < observers.size(); i++)
        observers[i]->LogFlagsChanged(this, name, domain, newFlags, newDisableHexdumps, source);
}

void TraceFlagRegistry::AddObserver(UDebugLogFlags* o)
{
    observers.push_back(o);
    o->LogFlagsChanged(this, nullptr, nullptr, flags, disableHexdumps, o);
}

void TraceFlagRegistry::RemoveObserver(UDebugLogFlags* o)
{
    auto it = std::find(observers.begin(), observers.end(), o);
    if (it == observers.end()) ASSERT("TraceFlagRegistry::RemoveObserver observer not registered");
    observers.erase(it);
}

bool TraceFlagRegistry::AnyServiceFlags() const
{
    for (const TraceFlagEntry& e : entries)
        if (e.log && e.log->logFlags) return true;
    return false;
}

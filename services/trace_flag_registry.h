#pragma once
// The trace flags of the process: the global flags, the services that take trace flags and the
// observers told of every change (the UI among them). Everything runs on the core thread.
#include <vector>

#include "sdk/common/base/types.h"
#include "sdk/common/log/instance_log.h"

class AppService;
class TraceFlagRegistry;

class UDebugLogFlags {
public:
    // name and domain null: the global flags changed. source: who set them.
    virtual void LogFlagsChanged(TraceFlagRegistry* registry, const char* appName, const char* appDomain, u64 flags,
                                 u8 disableHexdumps, UDebugLogFlags* source) = 0;

protected:
    ~UDebugLogFlags() = default;
};

struct TraceFlagEntry {
    char* appName;    // owned, or null
    char* appDomain;  // owned, or null
    IInstanceLog* log;
    AppService* appService;  // with one, the flags go to every instance of it and to the service
};

class TraceFlagRegistry {
public:
    TraceFlagRegistry();
    ~TraceFlagRegistry();

    // Applies the current global flags to the service at once.
    void AddService(const char* name, const char* domain, IInstanceLog* service, AppService* appService);
    // Both null: the global flags. Either way every matching service gets flags, the process log
    // is told, and every observer hears of it.
    void SetFlags(const char* name, const char* domain, u64 flags, u8 disableHexdumps, UDebugLogFlags* source);
    // Tells o the current global flags at once.
    void AddObserver(UDebugLogFlags* o);
    void RemoveObserver(UDebugLogFlags* o);
    // Whether any service's log mask is non-zero.
    bool AnyServiceFlags() const;

    u64 flags = 0;
    u8 disableHexdumps = 0;

private:
    std::vector<TraceFlagEntry> entries;
    std::vector<UDebugLogFlags*> observers;
};

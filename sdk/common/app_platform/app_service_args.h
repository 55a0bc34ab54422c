#pragma once
// The start records of a service and of one of its app instances, and the list elements a
// service reports to the platform.
#include "sdk/common/base/types.h"
#include "sdk/common/loop/vstd_list.h"

struct AppServiceArgs {
    const char* appServiceID = nullptr;
    const char* socketPath = nullptr;  // null: no platform connection
    const char* dns = nullptr;
    const char* tz = nullptr;
    u64 logFlags = 0;
    u8 restartAfterCrash = 0;
    u8 disableHexdumps = 0;
    u64 logSize = 0;
};

struct AppStartArgs {
    const char* appName = nullptr;
    const char* appDomain = nullptr;
    const char* appPassword = nullptr;
    const char* webserver = nullptr;
    const char* webserverPath = nullptr;
    const char* dbHost = nullptr;
    const char* dbName = nullptr;
    const char* dbUser = nullptr;
    const char* dbPassword = nullptr;
    const char* workingPath = nullptr;
    u64 logFlags = 0;
};

// One app of the service; the texts stay owned by the service. The list's owner deletes the
// elements.
class AppServiceApp : public vstd::listElement<AppServiceApp> {
public:
    AppServiceApp(const char* name, bool wsOnly) : name(name), wsOnly(wsOnly) {}
    const char* name;
    bool wsOnly;
};

// One web-client plug-in an instance offers; the texts stay owned by the service.
class AppInstancePlugin : public vstd::listElement<AppInstancePlugin> {
public:
    AppInstancePlugin(const char* name, const char* png, const char* lang, const char* api, bool wildcard)
        : name(name), png(png), lang(lang), api(api), wildcard(wildcard)
    {
    }
    const char* name;
    const char* png;
    const char* lang;
    const char* api;
    bool wildcard;
};

// Deletes every element of a list of the above.
template <class T> void DeleteListElements(vstd::list<T>* list)
{
    while (T* e = list->first) delete e;
}

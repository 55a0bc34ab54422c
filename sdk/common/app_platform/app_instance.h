#pragma once
// One running instance of a service's app, kept in the service's tree under the key
// appName "@" appDomain. It tells the platform of its start and of its end.
#include <cstddef>

#include "sdk/common/app_platform/app_service_args.h"
#include "sdk/common/base/types.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/btree.h"

class AppService;

class AppInstance : public btree, public IInstanceLog {
public:
    // args names the app (appName and appDomain set; AppService::AppStart checks that).
    AppInstance(AppService* service, AppStartArgs* args);
    // Deleted by the service once the instance has called AppService::AppStopped.
    ~AppInstance() override;

    const char* GetAppName() override { return appName; }
    const char* GetAppDomain() override { return appDomain; }
    // Stop the instance; it calls AppService::AppStopped when it has stopped (may be inside).
    virtual void Stop() = 0;
    virtual void ShutdownTimeout() {}
    virtual void SetCertificate(const char* cert, size_t length) {}
    virtual void AppDomain(const char* domain, const char* pwd) {}

    int compare(const btree* other) const override;
    // The key is the text appName "@" appDomain.
    int compare_key(const void* key) const override;

    // appName "@" appDomain into a new text (free it).
    static char* MakeKey(const char* appName, const char* appDomain);

    char* key;
    char* appName;
    char* appDomain;
    char* appPassword;
    char* webserver;
    char* webserverPath;
    char* dbHost;
    char* dbName;
    char* dbUser;
    char* dbPassword;
    AppService* service;
};

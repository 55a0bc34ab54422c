#include "sdk/common/app_platform/app_instance.h"

#include <cstdlib>
#include <cstring>

#include "sdk/common/app_platform/app_service.h"
#include "sdk/common/text/str_dup.h"

AppInstance::AppInstance(AppService* service, AppStartArgs* args)
    : key(MakeKey(args->appName, args->appDomain)), appName(str_dup(args->appName ? args->appName : "")),
      appDomain(str_dup(args->appDomain ? args->appDomain : "")), appPassword(str_dup(args->appPassword)),
      webserver(str_dup(args->webserver)), webserverPath(str_dup(args->webserverPath)), dbHost(str_dup(args->dbHost)),
      dbName(str_dup(args->dbName)), dbUser(str_dup(args->dbUser)), dbPassword(str_dup(args->dbPassword)),
      service(service)
{
    logFlags = args->logFlags;
    service->AppStatusUpdate(this, true);
}

AppInstance::~AppInstance()
{
    service->AppStatusUpdate(this, false);
    for (char* s : {key, appName, appDomain, appPassword, webserver, webserverPath, dbHost, dbName, dbUser, dbPassword})
        free(s);
}

char* AppInstance::MakeKey(const char* appName, const char* appDomain)
{
    size_t n = strlen(appName ? appName : ""), d = strlen(appDomain ? appDomain : "");
    char* k = (char*)malloc(n + d + 2);
    memcpy(k, appName ? appName : "", n);
    k[n] = '@';
    memcpy(k + n + 1, appDomain ? appDomain : "", d);
    k[n + 1 + d] = 0;
    return k;
}

int AppInstance::compare(const btree* other) const
{
    return strcmp(static_cast<const AppInstance*>(other)->key, key);
}

int AppInstance::compare_key(const void* k) const
{
    return strcmp((const char*)k, key);
}

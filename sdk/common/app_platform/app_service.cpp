#include "sdk/common/app_platform/app_service.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "sdk/common/app_platform/app_log.h"
#include "sdk/common/base/build_number.h"
#include "sdk/common/json/json.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/log/debug_assert.h"
#include "sdk/common/text/str_dup.h"

namespace {

constexpr StateTable<AppServiceState> serviceStates = {
    {AppServiceState::Running, "Running", {AppServiceState::Stopping}},
    {AppServiceState::Stopping, "Stopping", {AppServiceState::Stopped}},
    {AppServiceState::Stopped, "Stopped", {}},
};

// Each joined text of a status line is cut to this many characters.
constexpr size_t controlTextMax = 1023;

void ReplaceCopy(char** field, const char* value)
{
    free(*field);
    *field = str_dup(value);
}

}

AppService::AppService(IoMux* mux, ISocketProvider* localSocketProvider, AppServiceArgs* args)
    : mux(mux), socket(mux, localSocketProvider, this, args->appServiceID, args->socketPath),
      state(serviceStates, AppServiceState::Running, {"AppService", this, this, appLogFlag}),
      serviceName(str_dup(args->appServiceID)), dns(str_dup(args->dns)), tz(str_dup(args->tz))
{
    logFlags = args->logFlags;
    if (args->disableHexdumps && theDebug) theDebug->SetHexdumps(false);
    if (args->logSize > 0 && theDebug) theDebug->SetLogSize((unsigned)args->logSize);
    InstanceLogPrintf(this, appLogFlag, "AppService::AppService %s%s", HUBLIO_BUILD_NUMBER,
                      args->restartAfterCrash ? " (restart after a crash)" : "");
}

AppService::~AppService()
{
    if (instances) ASSERT("AppService::~AppService appInstances not NULL");
    free(certificate);
    free(serviceName);
    free(dns);
    free(tz);
}

void AppService::Shutdown()
{
    InstanceLogPrintf(this, appLogFlag, "AppService::Shutdown");
    CheckStop();
}

void AppService::ShutdownTimeout()
{
    InstanceLogPrintf(this, appLogFlag, "AppService::ShutdownTimeout %s %p", GetAppName(), (void*)instances);
    std::vector<AppInstance*> all;
    for (AppInstance* i = NextInstance(nullptr); i; i = NextInstance(i->key)) all.push_back(i);
    for (AppInstance* i : all) i->ShutdownTimeout();
}

void AppService::CheckStop()
{
    if (state.Is(AppServiceState::Running)) {
        state.Move(AppServiceState::Stopping);
        // An instance may stop (and be deleted) inside its Stop: the walk goes on by key.
        std::vector<char> key;
        for (AppInstance* i = NextInstance(nullptr); i; i = NextInstance(key.data())) {
            key.assign(i->key, i->key + strlen(i->key) + 1);
            i->Stop();
        }
    }
    if (state.Is(AppServiceState::Stopping) && !instances) {
        state.Move(AppServiceState::Stopped);
        socket.ServiceStopped();
    }
}

AppInstance* AppService::NextInstance(const char* key)
{
    return static_cast<AppInstance*>(btree::btree_find_next(instances, key));
}

AppInstance* AppService::FindInstance(const char* appName, const char* appDomain)
{
    char* key = AppInstance::MakeKey(appName, appDomain);
    AppInstance* found = static_cast<AppInstance*>(btree::btree_find(instances, key));
    free(key);
    return found;
}

void AppService::AppStart(AppStartArgs* args)
{
    const char* name = args->appName;
    const char* domain = args->appDomain;
    InstanceLogPrintf(this, appLogFlag, "AppService::AppStart %s@%s", name ? name : "", domain ? domain : "");
    if (!name || !*name) {
        InstanceLogPrintf(this, appLogFlag, "AppInstance::AppInstance appName must be set");
        return;
    }
    if (!domain) {
        InstanceLogPrintf(this, appLogFlag, "AppInstance::AppInstance appDomain must be set");
        return;
    }
    if (!state.Is(AppServiceState::Running)) {
        InstanceLogPrintf(this, appLogFlag, "AppService::AppStart %s@%s while stopping, ignored", name, domain);
        return;
    }
    if (FindInstance(name, domain)) {
        InstanceLogPrintf(this, appLogFlag, "AppService::AppStart %s@%s runs already, ignored", name, domain);
        return;
    }
    AppInstance* instance = CreateInstance(args);
    if (!instance) return;
    instances = btree::btree_put(instances, instance);
    instance->SetCertificate(certificate, certificateLength);
}

void AppService::AppStop(const char* appName, const char* appDomain)
{
    AppInstance* instance = FindInstance(appName, appDomain);
    if (!instance) {
        InstanceLogPrintf(this, appLogFlag, "AppService::AppStop appInstance not found");
        return;
    }
    InstanceLogPrintf(this, appLogFlag, "AppService::AppStop %s@%s", instance->appName, instance->appDomain);
    instance->Stop();
}

void AppService::AppStopped(AppInstance* instance)
{
    InstanceLogPrintf(this, appLogFlag, "AppService::AppStopped %s@%s", instance->appName, instance->appDomain);
    instances = btree::btree_get(instances, instance);
    delete instance;
    if (!state.Is(AppServiceState::Running)) CheckStop();
}

void AppService::AppSetLogFlags(const char* appName, const char* appDomain, u64 flags)
{
    if (!appName || !appDomain) return;
    AppInstance* instance = FindInstance(appName, appDomain);
    if (!instance) {
        InstanceLogPrintf(this, appLogFlag, "AppService::AppSetLogFlags instance not found");
        return;
    }
    instance->logFlags = flags;
}

void AppService::SetLogFlags(u64 flags)
{
    for (AppInstance* i = NextInstance(nullptr); i; i = NextInstance(i->key)) i->logFlags = flags;
    logFlags = flags;
}

void AppService::SetCertificate(const char* cert)
{
    free(certificate);
    certificate = nullptr;
    certificateLength = 0;
    if (cert && *cert) {
        certificate = str_dup(cert);
        certificateLength = strlen(cert);
    }
    for (AppInstance* i = NextInstance(nullptr); i; i = NextInstance(i->key)) i->SetCertificate(certificate, certificateLength);
}

void AppService::SetPlatformDns(const char* value)
{
    ReplaceCopy(&dns, value);
}

void AppService::SetPlatformTz(const char* value)
{
    ReplaceCopy(&tz, value);
}

void AppService::AppDomain(const char* appName, const char* appDomain, const char* domain, const char* pwd)
{
    if (!appName || !appDomain) return;
    AppInstance* instance = FindInstance(appName, appDomain);
    if (!instance) {
        InstanceLogPrintf(this, appLogFlag, "AppService::AppDomain instance not found");
        return;
    }
    instance->AppDomain(domain, pwd);
}

void AppService::AppStatusUpdate(AppInstance* instance, bool status)
{
    if (!socket.Connected()) return;
    vstd::list<AppInstancePlugin> plugins;
    GetPlugins(&plugins);

    const char* path = instance->webserverPath ? instance->webserverPath : "";
    if (*path == '/') path++;
    // Three joined texts per plug-in, each cut to controlTextMax characters.
    std::vector<std::vector<char>> texts;
    auto join = [&](const char* tail) {
        texts.emplace_back(controlTextMax + 1);
        snprintf(texts.back().data(), controlTextMax + 1, "%s/%s", path, tail ? tail : "");
        return texts.back().data();
    };

    char text[1024];
    json_io msg(text);
    u16 root = msg.add_object(json_io::NONE, nullptr);
    msg.add_string(root, "mt", "AppStatusUpdate");
    msg.add_string(root, "appName", instance->appName);
    msg.add_string(root, "appDomain", instance->appDomain);
    msg.add_bool(root, "status", status);
    u16 controls = msg.add_array(root, "controls");
    for (AppInstancePlugin* p = plugins.first; p; p = p->next) {
        u16 item = msg.add_object(controls, nullptr);
        msg.add_string(item, "uri", join(p->name));
        msg.add_string(item, "png", join(p->png));
        msg.add_string(item, "lang", join(p->lang));
        msg.add_string(item, "api", p->api);
        msg.add_bool(item, "wildcard", p->wildcard);
    }
    socket.SendMessage(msg);
    DeleteListElements(&plugins);
}

#pragma once
// The base of a service that runs app instances for an app platform: the platform starts and
// stops instances, sets their log flags and hands them a certificate, DNS and time-zone data and
// domain credentials. A service given no socket path runs without platform; its owner starts the
// instances with AppStart.
//
// Service:  Running -> Stopping (instances asked to stop) -> Stopped (none left)
#include "sdk/common/app_platform/app_instance.h"
#include "sdk/common/app_platform/app_service_args.h"
#include "sdk/common/app_platform/app_service_socket.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/state/state_machine.h"

class IoMux;
class ISocketProvider;

enum class AppServiceState { Running, Stopping, Stopped, Count };

class AppService : public UAppServiceSocket, public IInstanceLog {
public:
    AppService(IoMux* mux, ISocketProvider* localSocketProvider, AppServiceArgs* args);
    // No instance may remain.
    virtual ~AppService();

    // UAppServiceSocket
    void Shutdown() override;
    void ShutdownTimeout() override;
    // Ignored (and logged) without appName or appDomain, or for an instance that runs already.
    void AppStart(AppStartArgs* args) override;
    void SetCertificate(const char* cert) override;
    void GetApps(vstd::list<AppServiceApp>* apps) override = 0;
    void AppStop(const char* appName, const char* appDomain) override;
    void AppSetLogFlags(const char* appName, const char* appDomain, u64 flags) override;
    void SetPlatformDns(const char* dns) override;
    void SetPlatformTz(const char* tz) override;
    void GetPlugins(vstd::list<AppInstancePlugin>* plugins) override {}
    void AppDomain(const char* appName, const char* appDomain, const char* domain, const char* pwd) override;
    void GetVersion(const char** id, const char** build, const char** label) override {}
    virtual AppInstance* CreateInstance(AppStartArgs* args) = 0;

    // An instance has stopped: it is taken out and deleted.
    void AppStopped(AppInstance* instance);
    // The log mask of every instance and of the service.
    void SetLogFlags(u64 flags);
    // The running instance of that app, or null.
    AppInstance* FindInstance(const char* appName, const char* appDomain);
    // Tells the platform that an instance started or ended (only while connected).
    void AppStatusUpdate(AppInstance* instance, bool status);

    const char* GetAppName() override { return serviceName ? serviceName : ""; }
    const char* GetAppDomain() override { return ""; }
    const char* PlatformDns() const { return dns; }
    const char* PlatformTz() const { return tz; }

protected:
    IoMux* mux;

private:
    void CheckStop();
    // The first instance whose key sorts after key (null: the first one).
    AppInstance* NextInstance(const char* key);

    AppServiceSocket socket;
    StateMachine<AppServiceState> state;
    btree* instances = nullptr;
    char* certificate = nullptr;
    size_t certificateLength = 0;
    char* serviceName;
    char* dns;
    char* tz;
};

#pragma once
// The first object of the core thread: it owns the socket providers and the media settings record
// its factory makes, the trace-flag registry and the services, starts the two remote-services
// instances ("remoteServices", "remoteCitrixServices"), and links the services to the UI: log
// flag changes and shutdown requests go to the UI through it.
#include "remote_services/remote_services_if.h"
#include "sdk/common/base/types.h"
#include "services/app_client_main.h"
#include "services/app_services_factory.h"
#include "services/trace_flag_registry.h"

// The socket in the Documents directory on which the Citrix instance meets the relay driver.
inline constexpr char relaySocketName[] = "citrix";

class ClientSocketProviders;
class IoMux;
class json_io;

class AppPluginMain : public UDebugLogFlags, public ULauncherApi, public URemoteServices {
public:
    // Creates the host on mux, runs the loop until it ends, deletes the host; returns 0.
    static int Run(IoMux* mux, UAppClientMain* ui, IAppServiceFactory* factory);
    // Network lost / back (the UI's network-change bit): the UDP, then the TCP provider's sockets.
    static void NetworkDown();
    static void NetworkUp();

    AppPluginMain(IoMux* mux, UAppClientMain* ui, IAppServiceFactory* factory);
    virtual ~AppPluginMain();

    void LogFlagsChanged(TraceFlagRegistry* registry, const char* appName, const char* appDomain, u64 flags,
                         u8 disableHexdumps, UDebugLogFlags* source) override;
    void Shutdown() override;
    // Any message with a "logFlags" object whose "value" is a hexadecimal number sets the global
    // trace flags.
    void Message(const char* type, json_io* msg, u16 base) override;

    TraceFlagRegistry* Registry() { return registry; }

private:
    void StartRemoteInstance(const char* name, AppStartArgs* start);

    IoMux* mux;
    IAppServiceFactory* factory;
    ClientSocketProviders* sockets;
    TraceFlagRegistry* registry;
    IAppHostedService* media;
    IAppHostedService* ringer;
    AppService* remoteServices;
    MediaIoSettings* settings;
};

// Kept by the host while it lives; null otherwise.
extern UAppClientMain* theAppClientMain;
extern AppPluginMain* theAppPluginMain;

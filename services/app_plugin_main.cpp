#include "services/app_plugin_main.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/documents/documents_dir.h"
#include "sdk/common/app_platform/app_service.h"
#include "sdk/common/json/json.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/service/openssl_shared/tlssocket_provider.h"
#include "sdk/common/socket/client/client_socket_providers.h"
#include "sdk/common/socket/client/client_tcp_socket_provider.h"
#include "sdk/common/socket/client/client_ud_socket_provider.h"
#include "sdk/common/socket/client/client_udp_socket_provider.h"

UAppClientMain* theAppClientMain = nullptr;
AppPluginMain* theAppPluginMain = nullptr;

namespace {

void Log(const char* text)
{
    if (theDebug) theDebug->Printf("%s", text);
}

// The path of a socket of the remote-services instances in the application's data directory.
std::string SocketPath(const char* name)
{
    return DocumentsDirectory() + "/" + name;
}

}

int AppPluginMain::Run(IoMux* mux, UAppClientMain* ui, IAppServiceFactory* factory)
{
    AppPluginMain* host = new AppPluginMain(mux, ui, factory);
    theAppPluginMain = host;
    Log("run");
    mux->Run();
    theAppPluginMain = nullptr;
    delete host;
    return 0;
}

AppPluginMain::AppPluginMain(IoMux* mux, UAppClientMain* ui, IAppServiceFactory* factory)
    : mux(mux), factory(factory)
{
    theAppClientMain = ui;
    sockets = factory->CreateSocketProviders();
    AppSocketProviders providers = {sockets->udp, sockets->tcp, sockets->tls, sockets->uds};

    registry = new TraceFlagRegistry();
    registry->SetFlags(nullptr, nullptr, 0, 0, this);

    Log("start browser");
    settings = factory->CreateSettings();
    Log("start client");
    Log("start medialib");
    AppStartArgs start;
    start.appName = "medialib";
    start.appDomain = "";
    media = factory->CreateMediaService(mux, providers, &start, settings);
    // A program without a media service still serves the rest.
    if (media) registry->AddService("medialib", "", media->ServiceLog(), nullptr);

    Log("start ringer");
    start.appName = "ringer";
    ringer = factory->CreateRingerService(mux, providers, &start, settings);
    if (ringer) registry->AddService("ringer", "", ringer->ServiceLog(), nullptr);

    Log("start remote services");
    AppServiceArgs service;
    service.appServiceID = "remoteServices";
    std::string windowsPath = SocketPath("windows"), citrixPath = SocketPath(relaySocketName);
    remoteServices = factory->CreateRemoteServices(mux, providers, media, ringer, &service, windowsPath.c_str(),
                                                   citrixPath.c_str(), this);
    StartRemoteInstance("remoteServices", &start);
    StartRemoteInstance("remoteCitrixServices", &start);

    registry->AddObserver(this);
}

void AppPluginMain::StartRemoteInstance(const char* name, AppStartArgs* start)
{
    start->appName = name;
    remoteServices->AppStart(start);
    registry->AddService(name, "", remoteServices, remoteServices);
    AppInstance* instance = remoteServices->FindInstance(name, "");
    IRemoteServices* remote = instance ? factory->RemoteServicesOf(instance) : nullptr;
    if (!remote) {
        if (theDebug) theDebug->Printf("AppPluginMain(%p) %s did not start", (void*)this, name);
        return;
    }
    remote->StartService();
    remote->SetRemoteServicesUser(this);
}

AppPluginMain::~AppPluginMain()
{
    Log("AppPluginMain shutdown complete, deleting services");
    // The remote services use the devices of the two services below; after the loop has ended
    // none of its instances runs any more.
    if (!remoteServices->FindInstance("remoteServices", "") && !remoteServices->FindInstance("remoteCitrixServices", ""))
        delete remoteServices;
    delete ringer;
    delete media;
    registry->RemoveObserver(this);
    delete registry;
    delete sockets;
    factory->DeleteSettings(settings);
    theAppClientMain = nullptr;
    Log("deleting services complete");
}

void AppPluginMain::LogFlagsChanged(TraceFlagRegistry* r, const char* appName, const char* appDomain, u64 flags,
                                    u8 disableHexdumps, UDebugLogFlags* source)
{
    if (theAppClientMain) theAppClientMain->LogFlagsChanged(r, appName, appDomain, flags, disableHexdumps, source);
}

void AppPluginMain::Shutdown()
{
    if (theAppClientMain) theAppClientMain->Shutdown();
}

void AppPluginMain::Message(const char* type, json_io* msg, u16 base)
{
    bool pbx = msg->get_bool(base, "pbx");
    if (theDebug) theDebug->Printf("AppPluginMain(%p)::Message type=%s pbx=%d", (void*)this, type ? type : "", pbx ? 1 : 0);
    u16 logFlags = msg->get_object(base, "logFlags");
    if (logFlags == json_io::NONE) return;
    const char* value = msg->get_string(logFlags, "value");
    char* end = nullptr;
    errno = 0;
    unsigned long long flags = value ? strtoull(value, &end, 16) : 0;
    if (!value || !*value || *end || errno == ERANGE || *value == '-' || *value == '+') {
        if (theDebug) theDebug->Printf("AppPluginMain(%p)::Message logFlags without a hexadecimal value", (void*)this);
        return;
    }
    registry->SetFlags(nullptr, nullptr, (u64)flags, registry->disableHexdumps, this);
    if (theDebug) theDebug->Printf("AppPluginMain(%p)::Message new trace flag 0x%llx", (void*)this, flags);
}

void AppPluginMain::NetworkDown()
{
    if (theAppPluginMain) theAppPluginMain->sockets->NetworkDown();
}

void AppPluginMain::NetworkUp()
{
    if (theAppPluginMain) theAppPluginMain->sockets->NetworkUp();
}

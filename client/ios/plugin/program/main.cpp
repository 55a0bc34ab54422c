// hublioPlugin: the application object runs the main thread; its delegate starts the core thread,
// whose service host serves the remote-services socket in the Documents directory.
#include <cstdio>
#include <cstring>
#include <string>

#include "client/ios/app/phone_ios_delegate.h"
#include "client/ios/core/main_thread.h"
#include "client/ios/plugin/plugin_services_factory.h"
#include "platform/application/application.h"
#include "platform/documents/documents_dir.h"
#include "platform/interfaces/interfaces.h"
#include "sdk/common/socket/socket.h"
#include "services/app_plugin_main.h"

namespace {

PluginServicesFactory* theFactory = nullptr;

int RunHost(IoMux* mux, UAppClientMain* ui)
{
    return AppPluginMain::Run(mux, ui, theFactory);
}

void PrintUsage(FILE* to, const char* program)
{
    fprintf(to,
            "usage: %s [--documents <folder>]\n"
            "  --documents  the Documents folder (default: $HUBLIO_DOCUMENTS, else\n"
            "               $HOME/Library/Containers/<bundle id>/Data/Documents, with /tmp for\n"
            "               an unset HOME); made with mode 0700 when missing\n"
            "  --help       this text\n",
            program);
}

}  // namespace

int main(int argc, char** argv)
{
    IApplication* app = PlatformApp();
    // Before any thread starts: they all inherit the blocked termination signals.
    app->TakeTerminationSignals();
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--documents") && i + 1 < argc) {
            SetDocumentsDirectory(argv[++i]);
        } else if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h")) {
            PrintUsage(stdout, argv[0]);
            return 0;
        } else {
            PrintUsage(stderr, argv[0]);
            return 2;
        }
    }
    std::string documents = DocumentsDirectory();
    const std::string socketPath = documents + "/" + relaySocketName;
    // The relay could never reach a socket whose path the address cannot hold.
    if (socketPath.size() > socketMaxPathLength) {
        fprintf(stderr,
                "hublioPlugin: the Documents folder %s is too long (%zu characters): its socket %s would have %zu, "
                "over the %u a Unix socket path holds; a folder of at most %zu characters is expected\n",
                documents.c_str(), documents.size(), socketPath.c_str(), socketPath.size(), socketMaxPathLength,
                socketMaxPathLength - (socketPath.size() - documents.size()));
        return 1;
    }
    // Without a usable folder there would be no socket and no trace: say so and stop.
    std::string problem = PrepareDocumentsDirectory();
    if (!problem.empty()) {
        fprintf(stderr, "hublioPlugin: the Documents folder %s %s\n", documents.c_str(), problem.c_str());
        return 1;
    }
    // HUBLIO_LOCAL_ADDRESSES is read now, so that a wrong entry is named at the start and not
    // only at the first call.
    ifaddrs* interfaces = nullptr;
    if (PlatformGetInterfaces(&interfaces) == 0) PlatformFreeInterfaces(interfaces);
    if (!HoldDocumentsDirectory()) {
        fprintf(stderr,
                "hublioPlugin: another hublioPlugin serves the Documents folder %s; quit it first, or give "
                "this one another folder (--documents)\n",
                documents.c_str());
        return 1;
    }
    printf("hublioPlugin\n  Documents:  %s\n  socket:     %s\n  trace file: %s/trace.txt\n", documents.c_str(),
           socketPath.c_str(), documents.c_str());
    fflush(stdout);

    PluginServicesFactory factory;
    theFactory = &factory;
    MainThreadSetHost(RunHost);
    PhoneIosDelegate delegate(app);
    app->SetDelegate(&delegate);
    int status = app->Run();
    app->SetDelegate(nullptr);
    return status;
}

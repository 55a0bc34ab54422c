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
#include "services/app_plugin_main.h"

namespace {

PluginServicesFactory* theFactory = nullptr;

int RunHost(IoMux* mux, UAppClientMain* ui)
{
    return AppPluginMain::Run(mux, ui, theFactory);
}

int Usage(const char* program)
{
    fprintf(stderr,
            "usage: %s [--documents <folder>]\n"
            "  --documents  the Documents folder (default: $HUBLIO_DOCUMENTS, else\n"
            "               $HOME/Library/Containers/<bundle id>/Data/Documents)\n",
            program);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    IApplication* app = PlatformApp();
    // Before any thread starts: they all inherit the blocked termination signals.
    app->TakeTerminationSignals();
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--documents") && i + 1 < argc) SetDocumentsDirectory(argv[++i]);
        else return Usage(argv[0]);
    }
    std::string documents = DocumentsDirectory();
    printf("hublioPlugin\n  Documents:  %s\n  socket:     %s/citrix\n  trace file: %s/trace.txt\n", documents.c_str(),
           documents.c_str(), documents.c_str());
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

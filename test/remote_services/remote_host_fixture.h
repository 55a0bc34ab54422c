#pragma once
// The remote-services service on the test's loop with its two instances, the local one on
// "windows" and the Citrix one on "citrix" in a temporary Documents directory of the test's own.
#include <string>

#include "remote_services/host/remote_services.h"
#include "remote_services/host/remote_services_service.h"
#include "test/remote_services/remote_test_doubles.h"
#include "test/sdk/common/loop/loop_fixture.h"

class RemoteHostTest : public LoopTest {
protected:
    // The launcher's quit request goes to r.
    void MakeService(ISocketProvider* provider, IRemoteServicesExecutors* executors, Recorder* r)
    {
        launcher.r = r;
        path = docs.dir + "/citrix";
        service = new RemoteServicesService(mux, provider, &serviceArgs, executors, &launcher,
                                            (docs.dir + "/windows").c_str(), path.c_str());
        StartInstances(service);
        citrix = service->citrixInstance;
    }

    TempDocuments docs;
    AppServiceArgs serviceArgs;
    FakeLauncher launcher{nullptr};
    RemoteServicesService* service = nullptr;
    RemoteServices* citrix = nullptr;
    std::string path;
};

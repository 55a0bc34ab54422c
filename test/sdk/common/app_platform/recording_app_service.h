#pragma once
// Test helper: a service whose instances write what reaches them into one event list, and stop
// either inside Stop or from a later loop pass.
#include <string>
#include <vector>

#include "sdk/common/app_platform/app_service.h"
#include "sdk/common/loop/io_exec.h"
#include "sdk/common/loop/iomux.h"

class RecordingInstance : public AppInstance, private UIoExec {
public:
    RecordingInstance(AppService* service, AppStartArgs* args, std::vector<std::string>* events, IoMux* mux,
                      bool stopLater)
        : AppInstance(service, args), events(events), mux(mux), stopLater(stopLater)
    {
        events->push_back(std::string("start ") + key);
    }
    void Stop() override
    {
        events->push_back(std::string("stop ") + key + " flags " + std::to_string(logFlags));
        if (stopLater) mux->PostExec(this, nullptr);
        else service->AppStopped(this);
    }
    void SetCertificate(const char* cert, size_t length) override
    {
        events->push_back(std::string("cert ") + key + " " + (cert ? std::string(cert, length) : "none"));
    }
    void AppDomain(const char* domain, const char* pwd) override
    {
        events->push_back(std::string("domain ") + key + " " + (domain ? domain : "-") + " " + (pwd ? pwd : "-"));
    }

protected:
    std::vector<std::string>* events;

private:
    void IoExec(void* data) override { service->AppStopped(this); }

    IoMux* mux;
    bool stopLater;
};

class RecordingAppService : public AppService {
public:
    RecordingAppService(IoMux* mux, ISocketProvider* provider, AppServiceArgs* args, bool stopLater = false)
        : AppService(mux, provider, args), stopLater(stopLater)
    {
    }
    void GetApps(vstd::list<AppServiceApp>* apps) override
    {
        apps->push_back(new AppServiceApp("phone", true));
        apps->push_back(new AppServiceApp("users", false));
    }
    void GetPlugins(vstd::list<AppInstancePlugin>* plugins) override
    {
        plugins->push_back(new AppInstancePlugin("phone.htm", "phone.png", "phone.lang", "PbxApi", true));
    }
    AppInstance* CreateInstance(AppStartArgs* args) override
    {
        return new RecordingInstance(this, args, &events, mux, stopLater);
    }

    std::vector<std::string> events;
    bool stopLater;
};

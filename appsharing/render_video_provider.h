#pragma once
// The render-stream provider of the video service. This platform offers no render streams: the
// provider only completes its close, from a later loop pass.
#include "sdk/common/loop/io_exec.h"

class IoMux;
class IInstanceLog;
class IRenderVideoProvider;

class URenderVideoProvider {
public:
    virtual ~URenderVideoProvider() {}
    // The user deletes the provider afterwards.
    virtual void RenderVideoProviderCloseResult(IRenderVideoProvider* provider) = 0;
};

class IRenderVideoProvider {
public:
    static IRenderVideoProvider* Create(IoMux* iomux, URenderVideoProvider* user, IInstanceLog* log);
    virtual ~IRenderVideoProvider() {}
    // No render streams here: null.
    virtual void* CreateRenderVideoStream() = 0;
    virtual void Close() = 0;
};

class RenderVideoProvider : public IRenderVideoProvider, public UIoExec {
public:
    RenderVideoProvider(IoMux* iomux, URenderVideoProvider* user, IInstanceLog* log) : iomux(iomux), log(log), user(user) {}

    void* CreateRenderVideoStream() override { return nullptr; }
    void Close() override;
    void IoExec(void* data) override;

    IoMux* iomux;
    IInstanceLog* log;
    URenderVideoProvider* user;
    bool closing = false;
};

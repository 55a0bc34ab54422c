#pragma once
// The render-stream provider of the video service. This platform offers no render streams: the
// provider only completes its close, from a later loop pass.
#include "media_io/render_video.h"
#include "sdk/common/loop/posted_calls.h"

class IoMux;
class IInstanceLog;

class IRenderVideoProvider {
public:
    static IRenderVideoProvider* Create(IoMux* iomux, URenderVideoProvider* user, IInstanceLog* log);
    virtual ~IRenderVideoProvider() {}
    // A stream of type (0 a peer's stream, 1 the local preview) for coder; none here: null.
    virtual IRenderVideoStream* CreateRenderVideoStream(URenderVideoStream* user, int type, int coder) = 0;
    virtual void Close() = 0;
};

class RenderVideoProvider : public IRenderVideoProvider, private UPostedCalls {
public:
    RenderVideoProvider(IoMux* iomux, URenderVideoProvider* user, IInstanceLog* log);

    IRenderVideoStream* CreateRenderVideoStream(URenderVideoStream*, int, int) override { return nullptr; }
    void Close() override;

private:
    // Nothing is ever posted: the provider has no operations of its own.
    void PostedCall(unsigned) override {}
    void FinalClose() override;

    URenderVideoProvider* user;
    PostedCalls posts;
};

#include "appsharing/render_video_provider.h"

#include "sdk/common/loop/iomux.h"

namespace {

const u64 logVideo = 0x20000000;

}  // namespace

IRenderVideoProvider* IRenderVideoProvider::Create(IoMux* iomux, URenderVideoProvider* user, IInstanceLog* log)
{
    return new RenderVideoProvider(iomux, user, log);
}

RenderVideoProvider::RenderVideoProvider(IoMux* iomux, URenderVideoProvider* user, IInstanceLog* log)
    : log(log), user(user), posts(iomux, this, {"RenderVideoProvider", this, log, logVideo})
{
}

void RenderVideoProvider::Close()
{
    posts.Request();
}

void RenderVideoProvider::FinalClose()
{
    user->RenderVideoProviderCloseResult();
}

#include "video/io/render_video_provider.h"

#include "sdk/common/log/log_flags.h"
#include "sdk/common/loop/iomux.h"

namespace {

const u64 logVideo = LOG_FLAG_VIDEO;

}  // namespace

IRenderVideoProvider* IRenderVideoProvider::Create(IoMux* iomux, URenderVideoProvider* user, IInstanceLog* log)
{
    return new RenderVideoProvider(iomux, user, log);
}

RenderVideoProvider::RenderVideoProvider(IoMux* iomux, URenderVideoProvider* user, IInstanceLog* log)
    : user(user), posts(iomux, this, {"RenderVideoProvider", this, log, logVideo})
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

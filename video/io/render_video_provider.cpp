#include "video/io/render_video_provider.h"

#include "sdk/common/loop/iomux.h"

IRenderVideoProvider* IRenderVideoProvider::Create(IoMux* iomux, URenderVideoProvider* user, IInstanceLog* log)
{
    return new RenderVideoProvider(iomux, user, log);
}

void RenderVideoProvider::Close()
{
    closing = true;
    iomux->PostExec(this, nullptr);
}

void RenderVideoProvider::IoExec(void* data)
{
    user->RenderVideoProviderCloseResult();
}

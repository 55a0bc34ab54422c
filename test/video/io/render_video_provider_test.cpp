#include "video/io/render_video_provider.h"

#include <gtest/gtest.h>

#include "sdk/common/loop/iomux.h"

namespace {

class CloseUser : public URenderVideoProvider {
public:
    void RenderVideoProviderCloseResult() override
    {
        closed++;
        delete provider;
    }
    IRenderVideoProvider* provider = nullptr;
    int closed = 0;
};

TEST(RenderVideoProviderTest, OffersNoStreamsAndClosesFromALaterPass)
{
    IoMux* iomux = IoMux::Create(false, 0, false);
    CloseUser user;
    IRenderVideoProvider* provider = IRenderVideoProvider::Create(iomux, &user, nullptr);
    user.provider = provider;
    EXPECT_EQ(provider->CreateRenderVideoStream(nullptr, 0, 129), nullptr);
    provider->Close();
    EXPECT_EQ(user.closed, 0);
    iomux->RunExecs();
    EXPECT_EQ(user.closed, 1);
    delete iomux;
}

}  // namespace

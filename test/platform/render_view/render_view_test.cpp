// The render view's file: one record per picture shown (width, height and bytes per row, then
// the rows without the stride's padding), appended after what is there; no view without the
// setting, and a named refusal for a file that cannot be made.
#include "platform/render_view/render_view.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class RenderViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/hublio-view-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
        file = folder + "/view";
    }
    void TearDown() override
    {
        unsetenv("HUBLIO_VIDEO_VIEW");
        std::filesystem::remove_all(folder);
    }
    std::vector<byte> Recorded() const
    {
        std::ifstream in(file, std::ios::binary);
        return std::vector<byte>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string folder, file;
};

TEST_F(RenderViewTest, NoViewWithoutTheSetting)
{
    unsetenv("HUBLIO_VIDEO_VIEW");
    EXPECT_EQ(RenderView::Open(), nullptr);
}

TEST_F(RenderViewTest, EachPictureIsOneRecordOfItsRowsAppended)
{
    std::ofstream(file, std::ios::binary) << "xy";  // what was there stays
    setenv("HUBLIO_VIDEO_VIEW", file.c_str(), 1);
    std::shared_ptr<RenderView> view = RenderView::Open();
    ASSERT_NE(view, nullptr);
    // Rows of 3 pixels in a stride of 4: the padding byte (9) is not shown.
    const byte first[] = {1, 2, 3, 9, 4, 5, 6, 9};
    const byte second[] = {7, 8};
    view->Show(first, 3, 2, 4);
    view->Show(second, 1, 2, 1);
    view->Show(second, 2, 1, 1);  // rows narrower than the picture: nothing
    EXPECT_EQ(Recorded(), (std::vector<byte>{'x', 'y', 3, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3, 4, 5, 6,
                                             1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 7, 8}));
}

TEST_F(RenderViewTest, AFileThatCannotBeMadeIsNamed)
{
    const std::string missing = folder + "/no/such/folder/view";
    setenv("HUBLIO_VIDEO_VIEW", missing.c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RenderView::Open(), nullptr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("HUBLIO_VIDEO_VIEW: cannot write " + missing), std::string::npos) << said;
}

}  // namespace

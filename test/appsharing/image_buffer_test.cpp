// The capture engine over the simulated desktop: the list of shareable windows and displays,
// captures of a scripted window encoded into a screen buffer and rebuilt by a receiver, and the
// life cycle with tasks on worker threads.
#include "appsharing/image_buffer_factory.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "appsharing/image_buffer_impl.h"
#include "platform/core_graphics/carbon_events.h"
#include "platform/core_graphics/core_graphics_testing.h"
#include "sdk/common/loop/iomux.h"
#include "test/appsharing/screen_relay.h"
#include "test/sdk/common/loop/loop_test_util.h"
#include "test/sdk/common/loop/no_result_inside_call.h"

namespace {

constexpr CGWindowID editorWindow = 7;

const char* Texts(int row, int column)
{
    switch (row) {
    case 18: return "Share primary desktop";
    case 21: return "Primary desktop";
    case 22: return "Secondary desktop";
    case 23: return "Share secondary desktop";
    default: return "";
    }
}

SimPicture Picture(const TestPicture& p)
{
    SimPicture s;
    s.width = p.width;
    s.height = p.height;
    s.pixels = p.pixels;
    return s;
}

class User : public UImageBuffer {
public:
    void Add(u32 id, const char* name, const char* description, const char* hardwareId, const char* icon, const char* thumbnail, u64 handle,
             bool isDesktop) override
    {
        added.push_back(std::to_string(id) + " " + name + " / " + description + (isDesktop ? " desktop" : ""));
        if (isDesktop) {
            EXPECT_TRUE(icon && *icon) << name;
        }
    }
    void Remove(u32 id) override { removed.push_back(id); }
    void CloseComplete() override
    {
        calls.Result("CloseComplete");
        closed++;
    }
    void ImageBufferSample(u32 id, const byte* data, u32 length, u32 width, u32 height, u32 timestamp, u32 duration) override
    {
        samples.push_back({length, width, height, duration});
    }
    struct Sample {
        u32 length, width, height, duration;
    };
    std::vector<std::string> added;
    std::vector<u32> removed;
    std::vector<Sample> samples;
    int closed = 0;
    // The test's calls into the buffer: its close is reported later.
    NoResultInsideCall calls;
};

// Runs the loop through a script: each step runs once, then the loop runs until the step's
// condition holds; the watchdog fails a test whose condition never comes.
class ImageBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CgSimReset();
        mux = IoMux::Create(false, 0, false);
        config.localizedText = Texts;
        config.maxNumUpates = 10;
        config.maxUpdateSum = 1 << 20;
        TestPicture desktop(1280, 720, 0xff305070);
        CgSimSetDisplay(1, 1280, 720, Picture(desktop));
        CgSimSetProcessPath(100, "/Applications/Editor.app/Contents/MacOS/Editor");
        CgSimSetProcessPath(200, "/usr/libexec/agent");
        window = TestPicture(800, 600);
        PaintText(window, 0, 0, 800, 600, 4);
        AddWindow(editorWindow, 100, "Editor", "notes.txt", {{100, 100}, {800, 600}}, window);
        TestPicture small(300, 200);
        AddWindow(8, 200, "agent", "", {{0, 0}, {300, 200}}, small);
        CGWindowInfo ghost = AddWindow(9, 100, "Editor", "ghost", {{50, 50}, {200, 200}}, small, false);
        ghost.alpha = 0.0f;
        CgSimSetWindow(ghost, Picture(small));
        // The editor in front of the others.
        AddWindow(editorWindow, 100, "Editor", "notes.txt", {{100, 100}, {800, 600}}, window);
    }
    void TearDown() override
    {
        EXPECT_TRUE(user.calls.NoneInside());
        delete mux;
        CgSimReset();
    }

    CGWindowInfo AddWindow(CGWindowID number, int pid, const char* owner, const char* title, CGRect bounds, const TestPicture& p,
                           bool add = true)
    {
        CGWindowInfo info;
        info.number = number;
        info.ownerPid = pid;
        info.hasOwnerName = true;
        info.ownerName = owner;
        info.hasName = *title != 0;
        info.name = title;
        info.bounds = bounds;
        if (add) CgSimSetWindow(info, Picture(p));
        return info;
    }

    ImageBuffer* Create()
    {
        buffer = static_cast<ImageBuffer*>(CreateImageBuffer(mux, &user, nullptr, &config));
        return buffer;
    }

    struct Step {
        std::function<void()> run;
        std::function<bool()> done;
    };
    void Run(std::vector<Step> steps)
    {
        Watchdog watchdog(mux, 60);
        size_t next = 0;
        bool started = false;
        FnTimer poll(mux, [&](FnTimer* t) {
            while (next < steps.size()) {
                if (!started) {
                    started = true;
                    if (steps[next].run) user.calls.Call(steps[next].run);
                }
                if (steps[next].done && !steps[next].done()) break;
                next++;
                started = false;
            }
            if (next == steps.size()) mux->Shutdown();
            else t->Start(2);
        });
        poll.Start(0);
        mux->Run();
    }
    // Nothing of the buffer runs or waits to run.
    std::function<bool()> Idle()
    {
        return [this] { return !buffer->AnyTaskRunning() && !buffer->CallsPending(); };
    }

    IoMux* mux = nullptr;
    ImageBufferConfig config;
    User user;
    ImageBuffer* buffer = nullptr;
    TestPicture window{1, 1};
};

u32 IdOf(const User& user, const std::string& name)
{
    for (const std::string& a : user.added) {
        if (a.find(name) != std::string::npos) return (u32)std::stoul(a);
    }
    return 0xffffffff;
}

TEST_F(ImageBufferTest, OffersDesktopsAndApplicationWindowsOnly)
{
    TestPicture second(640, 480);
    CgSimSetDisplay(2, 640, 480, Picture(second));
    Create();
    buffer->SubscribeApplications();
    buffer->SubscribeApplications();
    EXPECT_EQ(user.added, (std::vector<std::string>{"0 Primary desktop / Share primary desktop desktop",
                                                    "1 Secondary desktop 1 / Share secondary desktop 1 desktop",
                                                    "2 Editor / notes.txt"}));
    user.calls.Call([this] {
        buffer->UnsubscribeApplications();
        buffer->CloseImageBuffer();
    });
    Run({{nullptr, [this] { return user.closed == 1; }}});
    EXPECT_EQ(user.removed, (std::vector<u32>{0, 1, 2}));
    delete buffer;
}

// The acceptance road: a scripted window captured, encoded into the sharing screen buffer and
// rebuilt by a receiver, equal to the window; then one region of it changes and only the blocks
// it touches are encoded again.
TEST_F(ImageBufferTest, CapturedWindowIsRebuiltExactlyAndAChangeTouchesOnlyItsBlocks)
{
    Create();
    std::unique_ptr<IScreenBuffer> sending(IScreenBuffer::Create(nullptr));
    std::unique_ptr<IScreenBuffer> receiving(IScreenBuffer::Create(nullptr));
    ScreenRelay relay(sending.get(), receiving.get());
    sending->RegisterScreenSink(&relay);
    u32 id = 0;
    int firstCopies = 0;
    Run({
        {[&] {
             buffer->SubscribeApplications();
             id = IdOf(user, "Editor");
             buffer->Capture(id, sending.get(), 0);
         },
         Idle()},
        {[&] {
             firstCopies = relay.copied;
             EXPECT_TRUE(SameColours(relay.Render(), window));
             EXPECT_EQ(firstCopies, 6 * 4) << "800 x 600: 6 x 4 blocks";
             PaintText(window, 300, 140, 100, 20, 9);  // columns 2 and 3 of row 1
             CgSimSetWindowPicture(editorWindow, Picture(window));
             buffer->Capture(id, sending.get(), 0);
         },
         Idle()},
        {[&] {
             EXPECT_EQ(relay.copied - firstCopies, 2);
             EXPECT_NE(sending->GetImageUpdateVersion(2, 1, 1), nullptr);
             EXPECT_NE(sending->GetImageUpdateVersion(3, 1, 1), nullptr);
             EXPECT_TRUE(SameColours(relay.Render(), window));
             i16 x = 0, y = 0;
             i32 width = 0, height = 0, aspect = 0;
             EXPECT_TRUE(buffer->GetWindowPosition(id, &x, &y, &width, &height, &aspect));
             EXPECT_EQ(x, 100);
             EXPECT_EQ(width, 800);
             EXPECT_EQ(height, 600);
             EXPECT_EQ(aspect, 100);
             // Another window covers it: no position while overlapped.
             AddWindow(20, 100, "Editor", "dialog", {{600, 500}, {300, 300}}, TestPicture(300, 300));
             buffer->Capture(id, sending.get(), 0);
         },
         Idle()},
        {[&] {
             i16 x = 0, y = 0;
             i32 width = 0, height = 0, aspect = 0;
             EXPECT_FALSE(buffer->GetWindowPosition(id, &x, &y, &width, &height, &aspect));
             buffer->Clean(id);
             buffer->UnsubscribeApplications();
             buffer->CloseImageBuffer();
         },
         [&] { return user.closed == 1; }},
    });
    sending->UnregisterScreenSink(&relay);
    delete buffer;
}

TEST_F(ImageBufferTest, LargeDisplayIsScaledTo1080Lines)
{
    TestPicture big(3840, 2160, 0xff203040);
    PaintText(big, 0, 0, 3840, 300, 2);
    CgSimSetDisplay(1, 3840, 2160, Picture(big));
    Create();
    std::unique_ptr<IScreenBuffer> sending(IScreenBuffer::Create(nullptr));
    Run({
        {[&] {
             buffer->SubscribeApplications();
             buffer->Capture(0, sending.get(), 0);
         },
         Idle()},
        {[&] {
             i16 x = 1, y = 1;
             i32 width = 0, height = 0, aspect = 0;
             EXPECT_TRUE(buffer->GetWindowPosition(0, &x, &y, &width, &height, &aspect));
             EXPECT_EQ(aspect, 50);
             EXPECT_EQ(x, 0);
             EXPECT_EQ(width, 3840) << "the whole display";
             EXPECT_EQ(height, 2160);
             EXPECT_NE(sending->GetImageUpdate(14, 7), nullptr) << "1920 x 1080: 15 x 8 blocks";
             EXPECT_EQ(sending->GetImageUpdate(15, 0), nullptr);
             buffer->CloseImageBuffer();
         },
         [&] { return user.closed == 1; }},
    });
    delete buffer;
}

TEST_F(ImageBufferTest, TooSmallWindowGivesNothing)
{
    AddWindow(30, 100, "Editor", "palette", {{0, 0}, {100, 400}}, TestPicture(100, 400));
    Create();
    std::unique_ptr<IScreenBuffer> sending(IScreenBuffer::Create(nullptr));
    Run({
        {[&] {
             buffer->SubscribeApplications();
             buffer->Capture(IdOf(user, "palette"), sending.get(), 0);
         },
         Idle()},
        {[&] {
             EXPECT_EQ(sending->GetImageUpdate(0, 0), nullptr);
             buffer->CloseImageBuffer();
         },
         [&] { return user.closed == 1; }},
    });
    delete buffer;
}

TEST_F(ImageBufferTest, VideoModeSendsI420Frames)
{
    config.videoMode = 1;
    AddWindow(31, 100, "Editor", "odd", {{0, 0}, {301, 201}}, TestPicture(301, 201, 0xff808080));
    Create();
    Run({
        {[&] {
             buffer->SubscribeApplications();
             buffer->Capture(IdOf(user, "odd"), nullptr, 0);
         },
         Idle()},
        {[&] { buffer->Capture(IdOf(user, "odd"), nullptr, 0); }, Idle()},
        {[&] { buffer->CloseImageBuffer(); }, [&] { return user.closed == 1; }},
    });
    ASSERT_EQ(user.samples.size(), 2u);
    EXPECT_EQ(user.samples[0].duration, 9000u) << "100 ms at 90 kHz";
    EXPECT_EQ(user.samples[0].width, 301u);
    EXPECT_EQ(user.samples[0].length, 301u * 201u + 2u * 151u * 101u) << "chroma rounds up for odd sizes";
    delete buffer;
}

// A closed window is reported at once by the refresh that the application events start; the
// close of the buffer waits for the capture running meanwhile.
TEST_F(ImageBufferTest, RefreshReportsAClosedWindowAndCloseWaitsForTasks)
{
    Create();
    std::unique_ptr<IScreenBuffer> sending(IScreenBuffer::Create(nullptr));
    u32 id = 0;
    std::thread mainThread;
    Run({
        {[&] {
             buffer->SubscribeApplications();
             id = IdOf(user, "Editor");
             CgSimRemoveWindow(editorWindow);
             // The Carbon event arrives on another thread (the main thread on the Mac); its
             // handler takes the loop's lock, which this thread holds until the loop polls.
             mainThread = std::thread([] { CgSimApplicationEvent(kEventAppTerminated); });
         },
         [&] { return !user.removed.empty(); }},
        {[&] {
             EXPECT_EQ(user.removed, std::vector<u32>{id});
             buffer->Capture(0, sending.get(), 0);
             buffer->CloseImageBuffer();
         },
         [&] { return user.closed == 1; }},
    });
    mainThread.join();
    EXPECT_EQ(user.closed, 1);
    delete buffer;
}

}  // namespace

// The webcam provider between the video service and the user interface: queries, closes, the
// cameras' requests, and what the user interface's events turn into.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"
#include "test/sdk/common/loop/no_result_inside_call.h"
#include "video/camera/webcam_provider.h"

namespace {

struct Log : IInstanceLog {
    const char* GetAppName() override { return "video"; }
    const char* GetAppDomain() override { return ""; }
};

// What the provider's user, its cameras' user and the user interface hear, in one list.
struct Recorder : UWebcamProvider, UWebcam, UWebcamRequests {
    void WebcamLost(IWebcam* w, void* c) override { Add("lost", w, c); }
    void WebcamFailed(IWebcam* w, void* c) override { Add("failed", w, c); }
    void WebcamAdded(IWebcam* w, void* c) override
    {
        Add("added", w, c);
        webcams.push_back(w);
    }
    void WebcamQueryResult(void* c) override { Add("result", nullptr, c); }
    void WebcamClosed(IWebcam* w) override
    {
        calls.Result("closed");
        Add("closed", w, nullptr);
        std::erase(webcams, w);
    }
    void WebcamProviderCloseResult() override
    {
        calls.Result("close result");
        seen.push_back("close result");
    }
    void WebcamStarted(IWebcam*) override {}
    void WebcamSample(IWebcam* w, const void* data, unsigned length, unsigned timestamp, unsigned duration,
                      const VideoFormat* f) override
    {
        Add("sample " + std::to_string(length) + " @" + std::to_string(timestamp) + "+" + std::to_string(duration), w,
            nullptr);
        format = *f;
        sampleData = data;
    }
    void DetectWebcams(const char* context) override { seen.push_back(std::string("ui detect ") + context); }
    void StartWebcam(const char* id, const char* context, int width, int height, bool hd) override
    {
        seen.push_back(std::string("ui start ") + id + " " + context + " " + std::to_string(width) + "x" +
                       std::to_string(height) + (hd ? " hd" : ""));
    }
    void StopWebcam(const char* id) override { seen.push_back(std::string("ui stop ") + id); }
    void WebcamFullIntraRequest(const char* id) override { seen.push_back(std::string("ui fir ") + id); }

    void Add(const std::string& what, IWebcam* w, void* context)
    {
        std::string line = what;
        if (w) line += std::string(" ") + w->GetDeviceId();
        if (context) line += " ctx=" + std::to_string((uintptr_t)context);
        seen.push_back(line);
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> s;
        s.swap(seen);
        return s;
    }
    std::vector<std::string> seen;
    // The test's calls into the provider and its cameras: their closes are reported later.
    NoResultInsideCall calls;
    std::vector<IWebcam*> webcams;
    VideoFormat format{};
    const void* sampleData = nullptr;
};

class WebcamProviderTest : public testing::Test {
protected:
    void SetUp() override
    {
        mux = IoMux::Create(false, 0, false);
        WebcamProviderSetRequests(&rec);
        provider = IWebcamProvider::Create(mux, &rec, &rec, &log);
    }
    void TearDown() override
    {
        EXPECT_TRUE(rec.calls.NoneInside());
        delete provider;
        WebcamProviderSetRequests(nullptr);
        delete mux;
    }
    void Run() { mux->RunExecs(); }
    // The user interface answers a query with two cameras.
    void Answer(const char* context)
    {
        WebcamProvider::NotifyWebcamAdded("front", true, 0, context, "FaceTime HD Camera");
        WebcamProvider::NotifyWebcamAdded("usb", false, 0, context, "USB Camera");
        WebcamProvider::NotifyQueryResult(context);
    }

    IoMux* mux = nullptr;
    Recorder rec;
    Log log;
    IWebcamProvider* provider = nullptr;
};

TEST_F(WebcamProviderTest, RequeryClosesKnownCamerasFirst)
{
    provider->QueryDevices((void*)0x1f);
    EXPECT_EQ((std::vector<std::string>{"ui detect 0x1f"}), rec.Take());
    Answer("0x1f");
    EXPECT_EQ((std::vector<std::string>{"added front ctx=31", "added usb ctx=31", "result ctx=31"}), rec.Take());
    ASSERT_EQ(2u, rec.webcams.size());
    EXPECT_EQ(1u << 16, rec.webcams[0]->GetCapabilities());
    EXPECT_EQ(0u, rec.webcams[1]->GetCapabilities());
    EXPECT_STREQ("USB Camera", rec.webcams[1]->GetName());
    EXPECT_EQ(31u, rec.webcams[1]->GetContext());

    rec.calls.Call([&] {
        provider->QueryDevices((void*)0x2a);
        provider->QueryDevices((void*)0x2b);  // ignored while the first waits for the closes
    });
    EXPECT_TRUE(rec.Take().empty()) << "nothing before the loop runs the closes";
    Run();
    EXPECT_EQ((std::vector<std::string>{"closed front", "closed usb", "ui detect 0x2a"}), rec.Take());
    Answer("0x2a");
    EXPECT_EQ((std::vector<std::string>{"added front ctx=42", "added usb ctx=42", "result ctx=42"}), rec.Take());
}

TEST_F(WebcamProviderTest, EventsForUnknownOrKnownCamerasAreIgnored)
{
    Answer("");
    rec.Take();
    WebcamProvider::NotifyWebcamAdded("usb", false, 0, "5", "again");
    WebcamProvider::NotifyWebcamRemoved("nobody");
    WebcamProvider::NotifyWebcamFailed("nobody", "1");
    WebcamProvider::NotifyWebcamSample("nobody", 1, 0, nullptr, 0, 0, 0, 7);
    EXPECT_TRUE(rec.Take().empty());
    WebcamProvider::NotifyWebcamFailed("usb", "0x7");
    WebcamProvider::NotifyWebcamRemoved("usb");
    EXPECT_EQ((std::vector<std::string>{"failed usb ctx=7", "lost usb"}), rec.Take());
    WebcamProvider::NotifyWebcamRemoved("usb");
    EXPECT_TRUE(rec.Take().empty());
}

TEST_F(WebcamProviderTest, CloseReportsOnALaterPass)
{
    rec.calls.Call([&] { provider->Close(); });
    Run();
    EXPECT_EQ((std::vector<std::string>{"close result"}), rec.Take());
    provider->QueryDevices(nullptr);
    EXPECT_TRUE(rec.Take().empty()) << "queries are ignored while closing";
}

TEST_F(WebcamProviderTest, CloseWithCamerasClosesThemFirst)
{
    Answer("0");
    rec.Take();
    rec.calls.Call([&] {
        rec.webcams[0]->Close();
        provider->Close();
    });
    Run();
    EXPECT_EQ((std::vector<std::string>{"closed front", "closed usb", "close result"}), rec.Take());
}

TEST_F(WebcamProviderTest, CamerasAskTheUserInterface)
{
    Answer("0");
    rec.Take();
    IWebcam* cam = rec.webcams[1];
    std::unique_ptr<VideoFormat> f = cam->Start(1280, 720, false);
    EXPECT_EQ(350000, f->bitrate);
    EXPECT_EQ(350, f->bitrateKbps);
    EXPECT_EQ(16, f->aspectX);
    EXPECT_EQ(9, f->aspectY);
    EXPECT_EQ(1280, f->planeWidth);
    EXPECT_EQ(720, f->height);
    EXPECT_EQ(1, f->stride);
    EXPECT_EQ(30, f->fpsNum);
    EXPECT_EQ(700000, cam->Start(640, 480, true)->bitrate);
    cam->FullIntraRequest();
    cam->Stop();
    EXPECT_TRUE(cam->IsLocal());
    EXPECT_EQ(nullptr, cam->GetPreviewHandle());
    EXPECT_EQ((std::vector<std::string>{"ui start usb 0x0 1280x720", "ui start usb 0x0 640x480 hd", "ui fir usb",
                                        "ui stop usb"}),
              rec.Take());
}

TEST_F(WebcamProviderTest, SamplesCarryTheirDescription)
{
    Answer("0");
    rec.Take();
    struct Case {
        int w, h, bitrate, ax, ay;
    } cases[] = {{1280, 720, 700000, 16, 9}, {640, 480, 350000, 4, 3}, {1080, 600, 700000, 4, 3}, {640, 360, 350000, 16, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        int stride = (c.w + 63) & ~63;
        std::vector<byte> picture((size_t)stride * c.h * 3 / 2);
        WebcamProvider::NotifyWebcamSample("usb", 9000, (u32)picture.size(), picture.data(), c.w, c.h, stride, 7);
        ASSERT_EQ((std::vector<std::string>{"sample " + std::to_string(picture.size()) + " @9000+0 usb"}), rec.Take());
        EXPECT_EQ(picture.data(), rec.sampleData);
        EXPECT_EQ(c.bitrate, rec.format.bitrate);
        EXPECT_EQ(c.bitrate / 1000, rec.format.bitrateKbps);
        EXPECT_EQ(c.bitrate == 700000, rec.format.hd != 0);
        EXPECT_EQ(c.ax, rec.format.aspectX);
        EXPECT_EQ(c.ay, rec.format.aspectY);
        EXPECT_EQ(stride, rec.format.stride);
        EXPECT_EQ((int)picture.size(), rec.format.frameSize);
        EXPECT_EQ(7, rec.format.format);
        EXPECT_EQ(c.w, rec.format.planeWidth);
        EXPECT_EQ(c.h, rec.format.planeHeight);
    }
    // A picture shorter than its size says is never handed on.
    std::vector<byte> short_(640 * 480);
    WebcamProvider::NotifyWebcamSample("usb", 1, (u32)short_.size(), short_.data(), 640, 480, 640, 7);
    WebcamProvider::NotifyWebcamSample("usb", 1, (u32)short_.size(), short_.data(), 640, 480, 320, 7);
    EXPECT_TRUE(rec.Take().empty());
}

TEST(WebcamProviderContext, HexTextsParse)
{
    struct Case {
        const char* text;
        u64 value;
    } cases[] = {{"0x1f", 31}, {"1F", 31}, {"", 0}, {nullptr, 0}, {"0x0", 0}, {"z7\xc3\xa9Q", 7}, {"0xdeadBEEF12", 0xdeadbeef12}};
    for (const Case& c : cases) EXPECT_EQ(c.value, WebcamProvider::ParseContext(c.text)) << (c.text ? c.text : "null");
}

}  // namespace

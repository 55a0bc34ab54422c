// Camera capture through the AVFoundation stand-in's simulated cameras: the pixel formats, the
// presets, device formats and frame durations chosen, hot-plug, the pool of four pictures, and
// the pattern's counter read back from what the core gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/log/platform_log.h"
#include "test/video/camera/camera_frames.h"
#include "video/camera/pixel_format_names.h"

namespace {

class ActiveCameraTest : public testing::Test {
protected:
    void SetUp() override
    {
        SimulatedCamerasReset();
        SimulatedCamerasSetPaced(false);
        PlatformMainQueueDrain();
        firstLog = PlatformLogNextId();
    }
    void TearDown() override
    {
        for (auto& c : cameras) c->stop();
        PlatformMainQueueDrain();
        events.ReleaseHeld();
        cameras.clear();
        SimulatedCamerasReset();
        PlatformMainQueueDrain();
    }
    std::shared_ptr<ActiveCamera> Camera(const std::string& id, int width = 0, int height = 0, bool hd = false)
    {
        auto camera = std::make_shared<ActiveCamera>(id, &events, nullptr);
        camera->setRequest("", width, height, hd);
        cameras.push_back(camera);
        return camera;
    }
    bool Logged(const std::string& text)
    {
        for (const PlatformLogMessage& m : PlatformLogRead(firstLog))
            if (m.text.find(text) != std::string::npos) return true;
        return false;
    }
    SimulatedCameraModel Model(const std::string& id, std::vector<OSType> pixelFormats)
    {
        SimulatedCameraModel s = SimulatedUsbCamera();
        s.uniqueID = id;
        s.pixelFormats = std::move(pixelFormats);
        return s;
    }

    CameraFrames events;
    std::vector<std::shared_ptr<ActiveCamera>> cameras;
    uint64_t firstLog = 0;
};

// Mean absolute luma difference against the pattern of frame n.
double LumaError(const CameraFrames::Frame& f, unsigned n)
{
    double sum = 0;
    for (int y = 0; y < f.height; y++)
        for (int x = 0; x < f.width; x++)
            sum += std::abs(f.data[(size_t)y * f.pitch + x] - CameraPatternAt(x, y, f.width, f.height, n).y);
    return sum / ((double)f.width * f.height);
}

TEST_F(ActiveCameraTest, EachPixelFormatArrivesAsTheI420Pattern)
{
    struct Case {
        std::vector<OSType> offered;
        const char* chosen;  // the name in "Camera parameters"
        double lumaError;    // RGB formats round through 8-bit RGB
    } cases[] = {
        {{kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, kCVPixelFormatType_420YpCbCr8BiPlanarFullRange},
         "kCVPixelFormatType_420YpCbCr8BiPlanarFullRange", 0},
        {{kCVPixelFormatType_32BGRA, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange},
         "kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange", 0},
        {{kCVPixelFormatType_420YpCbCr8PlanarFullRange}, "kCVPixelFormatType_420YpCbCr8PlanarFullRange", 0},
        {{kCVPixelFormatType_422YpCbCr8, kCVPixelFormatType_422YpCbCr8_yuvs}, "kCVPixelFormatType_422YpCbCr8_yuvs", 0},
        {{kCVPixelFormatType_32BGRA}, "kCVPixelFormatType_32BGRA", 1.5},
        {{kCVPixelFormatType_32RGBA, kCVPixelFormatType_32ABGR}, "kCVPixelFormatType_32RGBA", 1.5},
        {{kCVPixelFormatType_32ABGR}, "kCVPixelFormatType_32ABGR", 1.5},
        // None of the wanted formats: no format requested, the camera's first (32-bit ARGB) arrives.
        {{kCVPixelFormatType_32ARGB}, "kCVPixelFormatType_32ARGB", 1.5},
        {{kCVPixelFormatType_422YpCbCr8}, "kCVPixelFormatType_422YpCbCr8", 0},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        std::string id = "cam" + std::to_string(i++);
        SimulatedCameraConnect(Model(id, c.offered));
        auto camera = Camera(id);
        firstLog = PlatformLogNextId();
        ASSERT_TRUE(camera->start());
        EXPECT_TRUE(Logged(std::string("image-format=") + c.chosen)) << "the format chosen";
        events.frames.clear();
        for (int n = 0; n < 3; n++) ASSERT_EQ(1, events.Step());
        ASSERT_EQ(3u, events.frames.size());
        for (unsigned n = 0; n < 3; n++) {
            const CameraFrames::Frame& f = events.frames[n];
            EXPECT_EQ(id, f.id);
            EXPECT_EQ(640, f.width);
            EXPECT_EQ(480, f.height);
            EXPECT_EQ(640, f.pitch);
            EXPECT_EQ(7, f.format);
            EXPECT_EQ((long)n, f.Counter());
            EXPECT_LE(LumaError(f, n), c.lumaError);
        }
        camera->stop();
        SimulatedCameraDisconnect(id);
        PlatformMainQueueDrain();
    }
}

// A camera picture of odd height has a last chroma row of its own (for its last luma row): every
// chroma row of the picture the core gets carries the pattern's chroma, the last one too.
TEST_F(ActiveCameraTest, OddHeightPicturesConvertEveryChromaRow)
{
    // The formats whose chroma arrives as the camera sampled it (RGB is averaged, which the
    // conversion tests check against libyuv).
    const OSType formats[] = {kCVPixelFormatType_420YpCbCr8PlanarFullRange,
                              kCVPixelFormatType_420YpCbCr8BiPlanarFullRange, kCVPixelFormatType_422YpCbCr8_yuvs};
    const int width = 96, height = 45, chromaRows = (height + 1) / 2;
    int i = 0;
    for (OSType format : formats) {
        SCOPED_TRACE(CameraPixelFormatName(format));
        const std::string id = "odd" + std::to_string(i++);
        SimulatedCameraModel model = Model(id, {format});
        model.formats = {{width, height, {{15, 30}}}};
        SimulatedCameraConnect(model);
        auto camera = Camera(id);
        ASSERT_TRUE(camera->start());
        events.frames.clear();
        ASSERT_EQ(1, events.Step());
        ASSERT_EQ(1u, events.frames.size());
        const CameraFrames::Frame& f = events.frames[0];
        ASSERT_EQ(width, f.width);
        ASSERT_EQ(height, f.height);
        const int chromaPitch = f.pitch / 2;
        const byte* cb = f.data.data() + (size_t)f.pitch * height;
        const byte* cr = cb + (size_t)chromaPitch * chromaRows;
        ASSERT_LE((size_t)(cr - f.data.data()) + (size_t)chromaPitch * chromaRows, f.data.size());
        for (int r = 0; r < chromaRows; r++) {
            int worst = 0;
            for (int x = 0; x < width / 2; x++) {
                const CameraPatternSample want = CameraPatternAt(2 * x, 2 * r, width, height, 0);
                worst = std::max({worst, std::abs(cb[r * chromaPitch + x] - want.cb),
                                  std::abs(cr[r * chromaPitch + x] - want.cr)});
            }
            EXPECT_EQ(worst, 0) << "chroma row " << r << " of " << chromaRows;
        }
        camera->stop();
        SimulatedCameraDisconnect(id);
        PlatformMainQueueDrain();
    }
}

TEST_F(ActiveCameraTest, PresetFormatAndFrameDurationFollowTheRequest)
{
    const std::string usb = SimulatedUsbCamera().uniqueID, builtIn = SimulatedBuiltInCamera().uniqueID;
    struct Case {
        std::string id;
        int width, height;
        bool hd;
        const char* presetLine;
        int pictureW, pictureH;
        CMTime duration;
        u32 ticks;
    } cases[] = {
        // 640 wanted: its 640x480 format, whose ranges 15-30 and 1-5 give 1/5 s (slow side first).
        {usb, 0, 0, false, "CaptureSessionPreset 0 0 640 640 640x480", 640, 480, CMTimeMake(1, 5), 18000},
        // HD asked but 1280x720 is no preset of it; the device format 1280x720 (5-10) holds 1/10 s.
        {usb, 1280, 720, true, "CaptureSessionPreset 0 1280 1280 640 640x480", 1280, 720, CMTimeMake(1, 10), 9000},
        // 16:9 from a 4:3 picture: cropped to 640x360.
        {builtIn, 640, 360, false, "CaptureSessionPreset 0 640 640 640 640x480", 640, 360, CMTimeMake(1, 10), 9000},
        // 960 lies between 640 and 1280: the earlier preset; the device format is chosen alike.
        {builtIn, 960, 540, false, "CaptureSessionPreset 0 960 960 640 640x480", 640, 360, CMTimeMake(1, 10), 9000},
        {builtIn, 352, 288, false, "CaptureSessionPreset 0 352 352 352 352x288", 352, 288, CMTimeMake(1, 10), 9000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.presetLine);
        firstLog = PlatformLogNextId();
        auto camera = Camera(c.id, c.width, c.height, c.hd);
        ASSERT_TRUE(camera->start());
        EXPECT_TRUE(camera->start()) << "a second start of a running camera";
        EXPECT_TRUE(Logged(c.presetLine));
        EXPECT_EQ(0, CMTimeCompare(c.duration, SimulatedCameraFrameDuration(c.id)));
        events.frames.clear();
        for (int n = 0; n < 3; n++) events.Step();
        ASSERT_EQ(3u, events.frames.size());
        EXPECT_EQ(c.pictureW, events.frames[2].width);
        EXPECT_EQ(c.pictureH, events.frames[2].height);
        EXPECT_EQ(c.ticks, events.frames[2].timestamp - events.frames[1].timestamp);
        EXPECT_GE(events.frames[2].Counter(), 0) << "the counter survives the crop";
        camera->stop();
        camera->stop();
        PlatformMainQueueDrain();
    }
}

TEST_F(ActiveCameraTest, StartFailsWithoutInputOrUsablePreset)
{
    SimulatedCameraModel noPreset = Model("wide", {kCVPixelFormatType_32BGRA});
    noPreset.presets = {"AVCaptureSessionPreset1920x1080"};
    SimulatedCameraConnect(noPreset);
    SimulatedCameraModel busy = Model("busy", {kCVPixelFormatType_32BGRA});
    busy.inputFails = true;
    SimulatedCameraConnect(busy);
    SimulatedCameraModel noFormat = Model("blind", {kCVPixelFormatType_32BGRA});
    noFormat.formats.clear();
    SimulatedCameraConnect(noFormat);
    struct Case {
        const char* id;
        const char* line;
    } cases[] = {{"wide", "Capture session wide has no usable preset"},
                 {"busy", "Could not create video device input: Cannot use USB Camera"},
                 {"blind", "Capture session blind has no video format"},
                 {"gone", "Could not create video device input: Cannot use no device"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto camera = Camera(c.id);
        EXPECT_FALSE(camera->start());
        EXPECT_TRUE(Logged(c.line));
        EXPECT_EQ(0, events.Step());
    }
}

TEST_F(ActiveCameraTest, HotPlugAddsAndEndsCameras)
{
    struct Watcher : AVCaptureDeviceObserver {
        void deviceWasConnected(const std::shared_ptr<AVCaptureDevice>& d) override { seen.push_back("+" + d->uniqueID()); }
        void deviceWasDisconnected(const std::shared_ptr<AVCaptureDevice>& d) override { seen.push_back("-" + d->uniqueID()); }
        std::vector<std::string> seen;
    } watcher;
    AVCaptureDeviceAddObserver(&watcher);
    ASSERT_EQ(2u, AVCaptureDevice::devicesWithMediaType(AVMediaTypeVideo).size());
    SimulatedCameraConnect(Model("plugged", {kCVPixelFormatType_422YpCbCr8_yuvs}));
    ASSERT_EQ(3u, AVCaptureDevice::devicesWithMediaType(AVMediaTypeVideo).size());
    auto camera = Camera("plugged");
    ASSERT_TRUE(camera->start());
    events.Step();
    events.Step();
    SimulatedCameraDisconnect("plugged");
    EXPECT_EQ(0, events.Step()) << "an unplugged camera delivers nothing";
    EXPECT_EQ(nullptr, AVCaptureDevice::deviceWithUniqueID("plugged"));
    EXPECT_TRUE(Logged("Capture session runtime error: The device was disconnected"));
    EXPECT_EQ((std::vector<std::string>{"+plugged", "-plugged"}), watcher.seen);
    ASSERT_EQ(2u, events.frames.size());
    EXPECT_EQ(1, events.frames[1].Counter());
    camera->stop();
    // Plugged in again, it starts anew.
    SimulatedCameraConnect(Model("plugged", {kCVPixelFormatType_422YpCbCr8_yuvs}));
    ASSERT_TRUE(camera->start());
    events.Step();
    EXPECT_EQ(0, events.frames.back().Counter());
    AVCaptureDeviceRemoveObserver(&watcher);
}

TEST_F(ActiveCameraTest, FifthPictureHeldByTheCoreIsDropped)
{
    auto camera = Camera(SimulatedBuiltInCamera().uniqueID);
    ASSERT_TRUE(camera->start());
    events.hold = true;
    for (int n = 0; n < 5; n++) events.Step();
    EXPECT_EQ(4u, events.frames.size());
    EXPECT_TRUE(Logged("CaptureOutput:no process buffer"));
    // The core gives the pictures back: the pool goes on round-robin.
    events.ReleaseHeld();
    events.hold = false;
    events.Step();
    ASSERT_EQ(5u, events.frames.size());
    EXPECT_EQ(5, events.frames.back().Counter()) << "frame 4 was dropped";
}

TEST_F(ActiveCameraTest, BlankedPicturesAndFullIntraRequests)
{
    auto camera = Camera(SimulatedBuiltInCamera().uniqueID);
    ASSERT_TRUE(camera->start());
    camera->blankOutVideo(true);
    camera->requestFullIntra();
    camera->requestFullIntra();
    events.Step();
    ASSERT_EQ(1u, events.frames.size());
    const CameraFrames::Frame& f = events.frames[0];
    EXPECT_EQ(0, f.data[0]);
    EXPECT_EQ(128, f.data[(size_t)f.pitch * f.height]);
    EXPECT_EQ(-1, f.Counter());
    EXPECT_EQ(2u, camera->fullIntraRequest.load());
}

TEST(CameraPixelFormatNames, KnownAndUnknown)
{
    EXPECT_STREQ("kCVPixelFormatType_32BGRA", CameraPixelFormatName(kCVPixelFormatType_32BGRA));
    EXPECT_STREQ("kCVPixelFormatType_16Gray", CameraPixelFormatName(0x62313667));
    EXPECT_STREQ("kCVPixelFormatType_32ARGB", CameraPixelFormatName(32));
    EXPECT_STREQ("?", CameraPixelFormatName(0x12345678));
}

}  // namespace

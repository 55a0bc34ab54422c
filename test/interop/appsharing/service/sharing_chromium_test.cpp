// Our sharing service and channel share a window of the CoreGraphics stand-in with headless
// Chromium (Debian's chromium, driven by chromium_peer.py) over a data channel on loopback. The
// browser's side is the test page's viewer (sharing_viewer.js beside this file), which answers
// the session and paints every tile into a canvas; the canvas then equals the window: exactly in
// blocks sent losslessly, above a PSNR floor in blocks sent as JPEG.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "appsharing/channel/app_sharing_channel.h"
#include "appsharing/service/app_sharing_io.h"
#include "appsharing/wire/block_grid.h"
#include "media/media_names.h"
#include "media_io/media_io_settings.h"
#include "test/appsharing/editor_window.h"
#include "test/interop/media/session/chromium_start.h"
#include "test/interop/media/session/media_aiortc_fixture.h"

namespace {

// The floor of JPEG blocks, as the block coding's own tests hold it at quality 75.
constexpr double jpegPsnrFloor = 30.0;

// The sharing service's user: the id of the one window offered, and the close.
class Offers : public UAppSharingIo {
public:
    void AddAppSharingApplication(unsigned id, const char*, const char*, const char*, const char*, const char*, bool isDesktop) override
    {
        if (!isDesktop) window = (int)id;
    }
    void CloseAppSharingIoComplete() override { closed = true; }
    int window = -1;
    bool closed = false;
};

// The channel's media connection: our data channel with Chromium.
class Connection : public UMediaIoChannel {
public:
    void MediaIoRtpSend(const u8*, size_t, u32, int, bool) override {}
    void MediaIoSctpSend(const u8* data, size_t len, unsigned tag) override { (*media)->SctpSend(data, (int)len, tag); }
    void MediaIoCloseComplete(IMediaIoChannel*) override { closed = true; }
    IMedia** media = nullptr;
    bool closed = false;
};

// What the page reported last.
struct ViewerStatus {
    int width = 0, height = 0, tiles = 0, stale = 0, failed = 0;
    std::string coders;
};

class SharingChromiumTest : public KeptPeerTest {
protected:
    AiortcPeer* StartKept() override
    {
        return StartChromium("", std::string(HublioSourceDir()) + "/test/interop/appsharing/service/sharing_viewer.js");
    }
    void SetUp() override
    {
        KeptPeerTest::SetUp();
        window = TestPicture(640, 480);
        PaintText(window, 0, 0, 640, 480, 3);
        for (u32 y = 0; y < 128; y++)
            for (u32 x = 0; x < 256; x++) window.At(x, y) = 0xff2a6f4d;  // two blocks of one colour
        PaintPhoto(window, 256, 128, 384, 352, 5);                       // the lower right: a photograph
        ShowEditorWindow(window);
        canvasPath = ::testing::TempDir() + "sharing_canvas_" + std::to_string(getpid()) + ".rgba";
    }
    void TearDown() override
    {
        std::remove(canvasPath.c_str());
        CgSimReset();
        KeptPeerTest::TearDown();
    }

    // The page's events not read yet.
    std::vector<AiortcEvent> NewEvents()
    {
        peer->Poll();
        std::vector<AiortcEvent> out(peer->seen.begin() + (long)read, peer->seen.end());
        read = peer->seen.size();
        return out;
    }

    // Where the canvas differs from the window, block by block; empty when it does not.
    std::string CompareCanvas(const ViewerStatus& s)
    {
        std::ifstream in(canvasPath, std::ios::binary);
        std::vector<unsigned char> rgba((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (rgba.size() != (size_t)window.width * window.height * 4) return "a canvas of " + std::to_string(rgba.size()) + " bytes";
        std::string out;
        losslessBlocks = jpegBlocks = 0;
        lowestPsnr = 99;
        BlockGrid grid(window.width, window.height);
        for (u32 row = 0; row < grid.Rows(); row++) {
            for (u32 column = 0; column < grid.Columns(); column++) {
                char coder = s.coders[row * screenGridColumns + column];
                std::string block = " block " + std::to_string(column) + "," + std::to_string(row);
                if (coder == '.') {
                    out += block + " never came;";
                    continue;
                }
                if (coder == '1') jpegBlocks++;
                else losslessBlocks++;
                double squares = 0;
                size_t count = 0, differ = 0;
                for (u32 y = row * blockSize; y < row * blockSize + grid.BlockHeight(row); y++) {
                    for (u32 x = column * blockSize; x < column * blockSize + grid.BlockWidth(column); x++) {
                        u32 p = window.At(x, y);
                        const unsigned char* c = &rgba[((size_t)y * window.width + x) * 4];
                        int d[3] = {c[0] - (int)(p >> 16 & 0xff), c[1] - (int)(p >> 8 & 0xff), c[2] - (int)(p & 0xff)};
                        for (int k : d) squares += k * k;
                        count += 3;
                        differ += d[0] || d[1] || d[2];
                    }
                }
                double psnr = squares ? 10 * std::log10(255.0 * 255.0 * count / squares) : 99;
                if (coder != '1' && differ) out += block + ": " + std::to_string(differ) + " pixels differ;";
                if (coder == '1' && psnr <= jpegPsnrFloor) out += block + ": JPEG at " + std::to_string(psnr) + " dB;";
                if (coder == '1') lowestPsnr = std::min(lowestPsnr, psnr);
            }
        }
        return out;
    }

    // Every tick: the data channel's messages and acknowledgements to our channel; then the
    // share, and the page's picture once its tiles stopped coming.
    bool Step()
    {
        for (const std::string& m : user.sctp)
            if (channel) channel->SctpRecv((const u8*)m.data(), m.size());
        user.sctp.clear();
        for (unsigned tag : user.acks)
            if (channel) channel->SctpRecvAck(tag);
        user.acks.clear();
        if (!shared && offers.window >= 0) {
            shared = true;
            service->ShareApplication(&conference, (unsigned)offers.window);
        }
        for (AiortcEvent& e : NewEvents()) {
            if (e["ev"] != "result") continue;
            asking = false;
            if (e.count("bytes")) {
                mismatch = CompareCanvas(status);
                if (mismatch.empty()) {
                    equal = true;
                    channel->Close();
                }
                continue;
            }
            int tiles = (int)Number(e, "value.tiles");
            bool settled = tiles > 0 && tiles == status.tiles;
            status = {(int)Number(e, "value.width"), (int)Number(e, "value.height"), tiles, (int)Number(e, "value.stale"),
                      (int)Number(e, "value.failed"), e["value.coders"]};
            if (settled && !equal && status.width == (int)window.width && status.height == (int)window.height) {
                peer->Request(R"j({"op": "call", "expr": "sharingPixels()", "path": )j" + AiortcPeer::Quote(canvasPath) + "}");
                asking = true;
            }
        }
        if (shared && !asking && !equal && ++ticks % 25 == 0) {
            peer->Request(R"j({"op": "call", "expr": "sharingStatus()"})j");
            asking = true;
        }
        // Our side closes before the call: the channel, then the service.
        if (connection.closed && channel) {
            delete channel;
            channel = nullptr;
            service->Close();
        }
        return offers.closed;
    }

    int conference = 0;  // the web client's context of the share
    MediaIoSettings settings;
    Offers offers;
    Connection connection;
    std::unique_ptr<AppSharingIo> service;
    IAppSharingIoChannel* channel = nullptr;
    TestPicture window{1, 1};
    std::string canvasPath;
    size_t read = 0;
    bool shared = false, asking = false, equal = false;
    int ticks = 0;
    ViewerStatus status;
    std::string mismatch = "no picture read";
    int losslessBlocks = 0, jpegBlocks = 0;
    double lowestPsnr = 99;
};

TEST_F(SharingChromiumTest, CanvasOfTheBrowserEqualsTheSharedWindow)
{
    AiortcCall c;
    c.type = MediaType::AppSharing;
    service = std::make_unique<AppSharingIo>(mux, nullptr, &settings);
    service->Initialize(&offers, nullptr);
    connection.media = &media;
    channel = CreateAppSharingIoChannel(mux, service.get(), &connection, nullptr, "Alice", &settings);
    onConnected = [&] {
        channel->Initialize(&conference, "c1", CODEC_JRFB);
        channel->Open();
        service->SubscribeApplications();
    };
    bool reached = Run(c, [&] { return Step(); }, 90);
    delete channel;
    service.reset();
    ASSERT_TRUE(reached) << "the canvas did not equal the window within 90 s:" << mismatch << " (page: " << status.width << "x"
                         << status.height << ", " << status.tiles << " tiles, " << status.failed << " not decoded, " << status.stale
                         << " stale; offered " << offers.window << ") " << Trace();
    EXPECT_EQ(status.failed, 0);
    // The window's content asks for every coder.
    EXPECT_GT(jpegBlocks, 0) << status.coders;
    EXPECT_GT(losslessBlocks, 0) << status.coders;
    EXPECT_NE(status.coders.find('2'), std::string::npos) << "a solid colour block: " << status.coders;
    std::printf("%d lossless and %d JPEG blocks; lowest JPEG PSNR %.1f dB\n", losslessBlocks, jpegBlocks, lowestPsnr);
}

}  // namespace

// Two media services with the real sharing service, channel and transport on 127.0.0.2 and
// 127.0.0.3 (ICE, DTLS, SCTP): the sharer's web client shares a scripted window of the
// CoreGraphics stand-in, the viewer's web client rebuilds it from the tiles its container
// receives and equals the window; a change resends only its tiles; the sharer grants control and
// the viewer's pointer, clicks, wheel and keys reach the Quartz-event stand-in at the window's
// position in order, until the sharer takes control back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "appsharing/block_decoder.h"
#include "appsharing/remote_control/remote_keyboard.h"
#include "appsharing/screen_buffer.h"
#include "appsharing/wire/image_messages.h"
#include "appsharing/wire/info_messages.h"
#include "appsharing/wire/pointer_messages.h"
#include "appsharing/wire/session_messages.h"
#include "appsharing/wire/sharing_json.h"
#include "appsharing/wire/sharing_message.h"
#include "media_io/media_io_settings.h"
#include "platform/core_graphics/carbon_events.h"
#include "platform/core_graphics/core_graphics_testing.h"
#include "platform/interfaces/interfaces_testing.h"
#include "platform/quartz_events/quartz_events_testing.h"
#include "sdk/common/app_platform/app_service_args.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/socket/tcpsocket_provider.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "services/media/app_client_media.h"
#include "test/appsharing/test_pictures.h"
#include "test/sdk/common/loop/loop_fixture.h"
#include "test/sdk/common/loop/loop_test_util.h"
#include "test/services/media/media_doubles.h"
#include "test/services/websocket/test_session.h"

namespace {

constexpr CGWindowID editorWindow = 7;
constexpr u32 controlToken = 0x5eed;

// The program's media provider and sharing service and channels; the test's audio device.
class SharingParts : public TestParts {
public:
    SharingParts() { withVideo = false; }
    IMediaProvider* CreateMediaProvider() override { return program.CreateMediaProvider(); }
    IAppSharingIo* CreateAppSharingIo(IoMux* mux, IInstanceLog* log, MediaIoSettings* settings) override
    {
        return program.CreateAppSharingIo(mux, log, settings);
    }
    IAppSharingIoChannel* CreateAppSharingChannel(IoMux* mux, IAppSharingIo* io, UMediaIoChannel* user, IInstanceLog* log,
                                                  const char* dn, MediaIoSettings* settings) override
    {
        return program.CreateAppSharingChannel(mux, io, user, log, dn, settings);
    }
    AppClientMediaParts program;
};

struct Client {
    TestWebsocket* ws = nullptr;
    WebsocketRecord record;
};

struct End {
    End(const char* address, const char* exclude, const char* dn) : address(address), dn(dn)
    {
        settings.SetExcludeInterfaces(exclude);
        start.appName = "medialib";
        start.appPassword = "secret";
        start.webserver = "webserver";
    }
    const char* address;
    const char* dn;
    MediaIoSettings settings;
    AppStartArgs start;
    SharingParts parts;
    TestPluginProvider plugins{&parts.log};
    AppClientMedia* service = nullptr;
    Client session, container;
    std::string allocated;
    bool connected = false, phoneClosed = false, pluginClosed = false;
};

// The UI side's key injection, recorded.
class Keys : public URemoteKeyboard {
public:
    void KeyboardEvent(int keyCode, bool keyDown) override { posted.push_back((keyDown ? "down " : "up ") + std::to_string(keyCode)); }
    std::vector<std::string> posted;
};

SimPicture Picture(const TestPicture& p)
{
    SimPicture s;
    s.width = p.width;
    s.height = p.height;
    s.pixels = p.pixels;
    return s;
}

class MediaServiceSharingTest : public LoopTest, public UTimer {
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        setenv("SSL_CERT_FILE", "/dev/null", 1);
        setenv("SSL_CERT_DIR", "/nonexistent", 1);
        PlatformSetInterfaces({{"en0", "127.0.0.2"}, {"en1", "127.0.0.3"}});
        CgSimReset();
        QuartzSimTakePostedEvents();
        TestPicture desktop(1280, 720, 0xff305070);
        CgSimSetDisplay(1, 1280, 720, Picture(desktop));
        CgSimSetProcessPath(100, "/Applications/Editor.app/Contents/MacOS/Editor");
        window = TestPicture(640, 480);
        PaintText(window, 0, 0, 640, 480, 4);
        CGWindowInfo info;
        info.number = editorWindow;
        info.ownerPid = 100;
        info.hasOwnerName = true;
        info.ownerName = "Editor";
        info.hasName = true;
        info.name = "notes.txt";
        info.bounds = {{100, 60}, {640, 480}};
        CgSimSetWindow(info, Picture(window));
        viewerPicture.reset(IScreenBuffer::Create(nullptr));
        RemoteControlSetKeyboard(&keys);
    }
    void TearDown() override
    {
        if (mainThread.joinable()) mainThread.join();
        tick.reset();
        for (End* e : {&a, &b}) delete e->service;
        PlatformUseRealInterfaces();
        RemoteControlSetKeyboard(nullptr);
        CgSimReset();
        LoopTest::TearDown();
    }
    void Login(End& e, Client& c, const char* path)
    {
        e.plugins.plugin->accepted = nullptr;
        e.service->WebserverWebsocketListenResult(e.plugins.plugin, path, nullptr, nullptr);
        ASSERT_NE(e.plugins.plugin->accepted, nullptr) << path;
        c.ws = new TestWebsocket(mux, e.plugins.plugin->accepted, &c.record);
        e.plugins.plugin->accepted->WebsocketConnectComplete(c.ws);
        ASSERT_TRUE(LogIn(c.ws, &c.record));
        c.record.sent.clear();
    }
    void Open(End& e)
    {
        e.service = new AppClientMedia(mux, &e.plugins, AppClientMediaProviders{nullptr, &udp, &tcp, nullptr}, &e.start, &e.settings,
                                       &e.parts);
        Login(e, e.session, "/appsharing");
        ASSERT_TRUE(e.session.ws->Deliver(std::string(R"({"mt":"AllocChannel","channel":"c1","type":"RemoteRtp","dn":")") + e.dn + "\"}"));
        // The web client's container of the channel.
        Login(e, e.container, "/appsharing/c1/");
    }
    End& Other(End& e) { return &e == &a ? b : a; }
    void Connect(End& e, const char* iceRole, const char* dtlsRole)
    {
        ASSERT_TRUE(e.session.ws->Deliver(std::string(R"({"mt":"ConnectChannel","channel":"c1","type":"RemoteRtp","remoteIceRole":")") +
                                          iceRole + R"(","remoteDtlsRole":")" + dtlsRole + R"(","channels":)" + Other(e).allocated + "}"));
    }
    // The sharer's web client: the channel's answers, the applications offered.
    void ReadSession(End& e)
    {
        for (const auto& f : e.session.record.sent) {
            std::string mt = JsonField(f.data, "mt");
            if (mt == "AllocChannelResult") {
                size_t at = f.data.find("\"channels\":");
                ASSERT_NE(at, std::string::npos);
                e.allocated = f.data.substr(at + 11, f.data.size() - at - 12);
            } else if (mt == "ConnectChannelResult") {
                EXPECT_EQ(JsonField(f.data, "state"), "connected") << e.address << " " << f.data;
                e.connected = true;
            } else if (mt == "AddAppSharingApplication" && JsonField(f.data, "desktop") == "false") {
                editorId = JsonField(f.data, "id");  // the only window
            }
        }
        e.session.record.sent.clear();
    }
    void SendBinary(Client& c, const std::vector<byte>& m) { EXPECT_TRUE(c.ws->Deliver(std::string(m.begin(), m.end()), false)); }
    // The viewer's web client: acknowledges sessions and sizes, rebuilds the picture.
    void ReadViewer()
    {
        for (const auto& f : b.container.record.sent) {
            if (f.text) continue;
            const byte* m = (const byte*)f.data.data();
            size_t len = f.data.size();
            CreateSessionMessage create;
            UpdateSessionMessage update;
            ImageUpdateMessage tile;
            InfoMessage info;
            if (Decode(m, len, &create) && create.type == CREATE_SESSION) {
                viewerSession = create.session;
                width = create.width;
                height = create.height;
                viewerPicture->UpdateAppResolution(width, height);
                SendBinary(b.container, {CREATE_SESSION_ACK, NotOwnerByte(create.session)});
            } else if (Decode(m, len, &update) && update.type == UPDATE_SESSION) {
                width = update.width;
                height = update.height;
                viewerPicture->UpdateAppResolution(width, height);
                SendBinary(b.container, Encode(UpdateSessionMessage{UPDATE_SESSION_ACK, NotOwnerByte(update.session), update.width, update.height}));
            } else if (Decode(m, len, &tile)) {
                // A tile not sent before: a resend of an undelivered one is not new.
                if (seenTiles.insert({tile.column, tile.row, tile.version, tile.update}).second) tiles.insert({tile.column, tile.row});
                tileCount++;
                viewerPicture->AddImageUpdate(ImageUpdateFromMessage(tile));
            } else if (len == 2 && m[0] == DELETE_SESSION) {
                viewerDeleted = true;
                SendBinary(b.container, {DELETE_SESSION_ACK, AnswerByte(m[1])});
            } else if (Decode(m, len, &info)) {
                if (info.infoType == INFO_GIVE_CONTROL_TO) controlGiven = true;
                SendBinary(b.container, {INFO_MESSAGE_ACK, AnswerByte(info.session), info.sequence});
            }
        }
        b.container.record.sent.clear();
    }
    // The sharer's web client sees the viewer's acknowledgement of its session.
    void ReadSharer()
    {
        for (const auto& f : a.container.record.sent) {
            if (f.text || f.data.size() < 2) continue;
            if ((byte)f.data[0] == CREATE_SESSION_ACK) sharerView = (byte)f.data[1];
        }
        a.container.record.sent.clear();
    }
    // Where the viewer's picture differs from the window.
    std::string Differences()
    {
        if (width != window.width || height != window.height) return "another size";
        TestPicture p(width, height, 0);
        RenderScreenBuffer(nullptr, viewerPicture.get(), p.pixels.data(), width, height);
        std::set<std::pair<int, int>> blocks;
        size_t count = 0;
        for (size_t i = 0; i < p.pixels.size(); i++) {
            if (!((p.pixels[i] ^ window.pixels[i]) & 0xffffff)) continue;
            count++;
            blocks.insert({(int)(i % width), (int)(i / width)});
        }
        std::string out = std::to_string(count) + " pixels differ";
        if (count) out += ", first at " + std::to_string(blocks.begin()->first) + "," + std::to_string(blocks.begin()->second);
        return out;
    }
    // Painting the picture takes long: only once tiles came since the last time.
    bool PictureEqualsWindow()
    {
        if (tileCount == checkedTiles) return false;
        checkedTiles = tileCount;
        if (width != window.width || height != window.height) return false;
        TestPicture p(width, height, 0);
        RenderScreenBuffer(nullptr, viewerPicture.get(), p.pixels.data(), width, height);
        for (size_t i = 0; i < p.pixels.size(); i++)
            if ((p.pixels[i] ^ window.pixels[i]) & 0xffffff) return false;
        return true;
    }

    void TimerOnTimeout(ITimer*) override
    {
        for (End* e : {&a, &b}) ReadSession(*e);
        ReadViewer();
        ReadSharer();
        if (!connectSent && !a.allocated.empty() && !b.allocated.empty()) {
            connectSent = true;
            Connect(a, "controlled", "passive");
            Connect(b, "controlling", "active");
        }
        if (step) step();
        for (End* e : {&a, &b}) {
            FakeAudioPhone* phone = e->parts.phone;
            if (!e->phoneClosed && phone && !phone->calls.empty() && phone->calls.back() == "close") {
                e->phoneClosed = true;
                phone->user->CloseAudioPhoneComplete();
            }
            if (!e->pluginClosed && !e->parts.log.empty() && e->parts.log.back() == "plugin close") {
                e->pluginClosed = true;
                e->service->WebserverPluginClose(e->plugins.plugin, 0, true);
            }
        }
        if (!(a.phoneClosed && b.phoneClosed && a.pluginClosed && b.pluginClosed)) tick->Start(10);
    }
    // Runs until done holds, then the next step; a step whose condition does not come within
    // its time fails with what.
    struct Step {
        std::string what;
        std::function<void()> run;
        std::function<bool()> done;
    };
    void Run(std::vector<Step> steps)
    {
        size_t next = 0;
        bool started = false;
        u64 startedAt = 0;
        step = [&] {
            while (next < steps.size()) {
                if (!started) {
                    started = true;
                    startedAt = elapsed;
                    if (steps[next].run) steps[next].run();
                }
                if (!steps[next].done()) {
                    if (elapsed - startedAt > 15000) {
                        ADD_FAILURE() << "did not arrive within 15 s: " << steps[next].what << " (viewer: session " << viewerSession
                                      << ", " << width << "x" << height << ", " << tileCount << " tiles; sharer saw session " << sharerView
                                      << "; " << Differences() << ")";
                        next = steps.size();
                        break;
                    }
                    return;
                }
                next++;
                started = false;
            }
            if (!ending) {
                ending = true;
                step = nullptr;
                for (End* e : {&a, &b}) {
                    e->container.ws->Close();
                    e->session.ws->Close();
                }
                mux->Shutdown();
            }
        };
        tick = std::make_unique<FnTimer>(mux, [this](FnTimer*) {
            elapsed += 10;
            TimerOnTimeout(nullptr);
        });
        tick->Start(5);
        Watchdog watchdog(mux, 60);
        mux->Run();
    }

    UDPSocketProvider udp;
    TCPSocketProvider tcp;
    End a{"127.0.0.2", "127.0.0.3,127.0.0.1", "Alice"};
    End b{"127.0.0.3", "127.0.0.2,127.0.0.1", "Bob"};
    std::unique_ptr<FnTimer> tick;
    std::function<void()> step;
    bool connectSent = false, ending = false;
    u64 elapsed = 0, quietSince = 0;
    TestPicture window{1, 1};
    std::string editorId;
    std::unique_ptr<IScreenBuffer> viewerPicture;
    u32 width = 0, height = 0;
    int viewerSession = -1;
    int sharerView = -1;
    std::set<std::pair<int, int>> tiles;  // blocks with new tiles
    std::set<std::tuple<int, int, int, int>> seenTiles;
    int tileCount = 0;
    int checkedTiles = -1;
    bool controlGiven = false;
    bool viewerDeleted = false;
    std::thread mainThread;
    Keys keys;
};

TEST_F(MediaServiceSharingTest, ViewerRebuildsTheSharedWindowAndControlsItUntilControlIsTakenBack)
{
    Open(a);
    Open(b);
    Run({
        {"both channels connected", nullptr, [&] { return a.connected && b.connected; }},
        {"the editor offered to the sharer",
         [&] { EXPECT_TRUE(a.session.ws->Deliver(R"({"mt":"SubscribeApplications"})")); }, [&] { return !editorId.empty(); }},
        {"the viewer's picture equal to the window",
         [&] { EXPECT_TRUE(a.session.ws->Deliver(R"({"mt":"ShareApplication","id":)" + editorId + "}")); },
         [&] { return PictureEqualsWindow(); }},
        {"only the changed tiles after a change",
         [&] {
             tiles.clear();
             tileCount = 0;
             checkedTiles = -1;
             PaintText(window, 300, 140, 100, 20, 9);  // columns 2 and 3 of row 1
             CgSimSetWindowPicture(editorWindow, Picture(window));
         },
         [&] { return PictureEqualsWindow(); }},
        {"control granted to the viewer",
         [&] {
             EXPECT_EQ(tiles, (std::set<std::pair<int, int>>{{2, 1}, {3, 1}}));
             ASSERT_GE(sharerView, 0) << "the sharer's web client saw the acknowledgement";
             SendBinary(a.container, Encode(TokenInfo(AnswerByte((u8)sharerView), 1, INFO_GIVE_CONTROL_TO, controlToken,
                                                        ParticipantJson(b.dn))));
         },
         [&] { return controlGiven; }},
        {"the viewer's pointer and click at the window",
         [&] {
             u8 s = NotOwnerByte((u8)viewerSession);
             SendBinary(b.container, Encode(MouseMoveMessage{s, controlToken, 40, 30}));
             SendBinary(b.container, Encode(TokenInfo(s, 1, INFO_INPUT_COMMAND, controlToken,
                                                       R"({"mt":"mouse","x":50,"y":40,"leftDown":true})")));
             SendBinary(b.container, Encode(TokenInfo(s, 2, INFO_INPUT_COMMAND, controlToken,
                                                       R"({"mt":"mouse","x":50,"y":40,"leftUp":true})")));
         },
         [&] { return QuartzSimPostedEvents().size() >= 3; }},
        {"the wheel and a key",
         [&] {
             u8 s = NotOwnerByte((u8)viewerSession);
             SendBinary(b.container, Encode(TokenInfo(s, 3, INFO_INPUT_COMMAND, controlToken, R"({"mt":"mouse","wheel":-3})")));
             SendBinary(b.container, Encode(TokenInfo(s, 4, INFO_INPUT_COMMAND, controlToken, R"({"mt":"keyboard","keyDown":"a","code":"KeyA"})")));
             SendBinary(b.container, Encode(TokenInfo(s, 5, INFO_INPUT_COMMAND, controlToken, R"({"mt":"keyboard","keyUp":"a","code":"KeyA"})")));
         },
         [&] { return QuartzSimPostedEvents().size() >= 4 && keys.posted.size() >= 2; }},
        {"nothing more once control is taken back",
         [&] {
             SendBinary(a.container, Encode(TokenInfo(AnswerByte((u8)sharerView), 2, INFO_TAKE_CONTROL, 0, ParticipantJson(b.dn))));
             u8 s = NotOwnerByte((u8)viewerSession);
             SendBinary(b.container, Encode(MouseMoveMessage{s, controlToken, 70, 70}));
             SendBinary(b.container, Encode(TokenInfo(s, 6, INFO_INPUT_COMMAND, controlToken, R"({"mt":"mouse","wheel":1})")));
             quietSince = elapsed;
         },
         [&] { return elapsed - quietSince >= 1000; }},
    });
    std::vector<PostedInputEvent> events = QuartzSimTakePostedEvents();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, kCGEventMouseMoved);
    EXPECT_EQ(events[0].x, 140);
    EXPECT_EQ(events[0].y, 90);
    EXPECT_EQ(events[1].type, kCGEventLeftMouseDown);
    EXPECT_EQ(events[1].x, 150);
    EXPECT_EQ(events[1].y, 100);
    EXPECT_EQ(events[2].type, kCGEventLeftMouseUp);
    EXPECT_EQ(events[3].type, kCGEventScrollWheel);
    EXPECT_EQ(events[3].wheel1, -3);
    EXPECT_EQ(keys.posted, (std::vector<std::string>{"down 0", "up 0"}));
    for (End* e : {&a, &b}) EXPECT_EQ(e->service->AppSharingIo(), nullptr) << e->address << ": the shutdown completed";
}

// The shared window moves: the viewer's pointer lands at its new place; its application quits:
// the viewer's session ends.
TEST_F(MediaServiceSharingTest, AMovedWindowIsFollowedAndAQuitApplicationEndsTheSession)
{
    Open(a);
    Open(b);
    Run({
        {"both channels connected", nullptr, [&] { return a.connected && b.connected; }},
        {"the editor offered to the sharer",
         [&] { EXPECT_TRUE(a.session.ws->Deliver(R"({"mt":"SubscribeApplications"})")); }, [&] { return !editorId.empty(); }},
        {"the viewer's picture equal to the window",
         [&] { EXPECT_TRUE(a.session.ws->Deliver(R"({"mt":"ShareApplication","id":)" + editorId + "}")); },
         [&] { return PictureEqualsWindow(); }},
        {"control granted to the viewer",
         [&] {
             ASSERT_GE(sharerView, 0) << "the sharer's web client saw the acknowledgement";
             SendBinary(a.container, Encode(TokenInfo(AnswerByte((u8)sharerView), 1, INFO_GIVE_CONTROL_TO, controlToken,
                                                        ParticipantJson(b.dn))));
         },
         [&] { return controlGiven; }},
        {"a capture after the move",
         [&] {
             CgSimMoveWindow(editorWindow, {{300, 200}, {640, 480}});
             quietSince = elapsed;
         },
         [&] { return elapsed - quietSince >= 500; }},
        {"the viewer's pointer at the moved window",
         [&] { SendBinary(b.container, Encode(MouseMoveMessage{NotOwnerByte((u8)viewerSession), controlToken, 40, 30})); },
         [&] { return QuartzSimPostedEvents().size() >= 1; }},
        {"the viewer's session ended after the editor quit",
         [&] {
             CgSimRemoveWindow(editorWindow);
             // The system tells of a quit application on its main thread, which waits for the loop.
             mainThread = std::thread([] { CgSimApplicationEvent(kEventAppTerminated); });
         },
         [&] { return viewerDeleted; }},
    });
    std::vector<PostedInputEvent> events = QuartzSimTakePostedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kCGEventMouseMoved);
    EXPECT_EQ(events[0].x, 340);
    EXPECT_EQ(events[0].y, 230);
}

}  // namespace

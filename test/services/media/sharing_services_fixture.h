#pragma once
// Media services with the real sharing service, channels and transport, one per participant on
// 127.0.0.2, .3 and .4 (ICE, DTLS, SCTP), driven through their web clients' websockets. A
// participant's web client opens a sharing channel per peer; each channel's container answers
// as a viewer does (sessions, sizes, deletions and info messages acknowledged, tiles rebuilt
// into a picture) and records what else came. Each channel sends through an edge where the test
// can lose chosen messages. The window shared is a scripted one of the CoreGraphics stand-in;
// pointer and keys land in the Quartz-event stand-in.
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "appsharing/block_decoder.h"
#include "appsharing/remote_control/remote_keyboard.h"
#include "appsharing/screen_buffer.h"
#include "appsharing/wire/clipboard_messages.h"
#include "appsharing/wire/image_messages.h"
#include "appsharing/wire/info_messages.h"
#include "appsharing/wire/pointer_messages.h"
#include "appsharing/wire/session_messages.h"
#include "appsharing/wire/sharing_json.h"
#include "appsharing/wire/sharing_message.h"
#include "platform/core_graphics/carbon_events.h"
#include "platform/quartz_events/quartz_events_testing.h"
#include "sdk/common/loop/timer.h"
#include "test/appsharing/editor_window.h"
#include "test/sdk/common/loop/loop_test_util.h"
#include "test/services/media/loopback_services_fixture.h"

constexpr u32 controlToken = 0x5eed;

// A message a channel sends that the test loses on its way: of this type and, for an
// INFO_MESSAGE, of this info type (-1: any).
struct Loss {
    u8 type;
    int infoType = -1;
    bool operator==(const Loss&) const = default;
};

// Between a channel and its media connection: what the channel sends goes on, but for the next
// message that matches each loss asked for, which is dropped and noted.
class LossyEdge final : public UMediaIoChannel {
public:
    LossyEdge(UMediaIoChannel* connection, std::vector<Loss>* lose, std::vector<Loss>* lost)
        : connection(connection), lose(lose), lost(lost)
    {
    }
    void MediaIoRtpSend(const u8* data, size_t len, u32 timestamp, int flag, bool marker) override
    {
        connection->MediaIoRtpSend(data, len, timestamp, flag, marker);
    }
    void MediaIoSctpSend(const u8* data, size_t len, unsigned tag) override
    {
        for (auto it = lose->begin(); it != lose->end(); ++it) {
            if (!len || data[0] != it->type || (it->infoType >= 0 && (len < 5 || data[4] != it->infoType))) continue;
            lost->push_back(*it);
            lose->erase(it);
            return;
        }
        connection->MediaIoSctpSend(data, len, tag);
    }
    void MediaIoCloseComplete(IMediaIoChannel* channel) override { connection->MediaIoCloseComplete(channel); }

private:
    UMediaIoChannel* connection;
    std::vector<Loss>* lose;
    std::vector<Loss>* lost;
};

// The program's media provider and sharing service and channels, each channel behind a lossy
// edge; the test's audio device.
class SharingParts : public ProgramMediaParts {
public:
    IAppSharingIo* CreateAppSharingIo(IoMux* mux, IInstanceLog* log, MediaIoSettings* settings) override
    {
        return program.CreateAppSharingIo(mux, log, settings);
    }
    IAppSharingIoChannel* CreateAppSharingChannel(IoMux* mux, IAppSharingIo* io, UMediaIoChannel* user, IInstanceLog* log,
                                                  const char* dn, MediaIoSettings* settings) override
    {
        edges.push_back(std::make_unique<LossyEdge>(user, &lose, &lost));
        return program.CreateAppSharingChannel(mux, io, edges.back().get(), log, dn, settings);
    }
    std::vector<Loss> lose, lost;
    std::list<std::unique_ptr<LossyEdge>> edges;
};

struct Client {
    TestWebsocket* ws = nullptr;
    WebsocketRecord record;
};

// What one web client's container of a channel saw and answered.
struct ContainerView {
    std::unique_ptr<IScreenBuffer> picture{IScreenBuffer::Create(nullptr)};
    u32 width = 0, height = 0;
    int session = -1;     // the session it views, as its own web client numbers it
    int sharerView = -1;  // the byte of the viewer's CREATE_SESSION_ACK that reached the sharer's web client
    std::set<std::pair<int, int>> tiles;  // blocks with new tiles
    std::set<std::tuple<int, int, int, int>> seenTiles;
    int tileCount = 0;
    int checkedTiles = -1;
    int deletes = 0;  // DELETE_SESSIONs, repeats included
    bool deleted = false;
    std::vector<InfoMessage> infos;  // repeats included
    std::vector<ClipboardChunk> clipboard;
    std::vector<std::vector<byte>> clipboardBytes;  // what the chunks point into

    int InfosOf(u8 infoType) const
    {
        int n = 0;
        for (const InfoMessage& i : infos) n += i.infoType == infoType;
        return n;
    }
};

struct End;

// One sharing channel of a participant to another.
struct Link {
    std::string id;
    End* far = nullptr;
    std::string farId;
    bool controlling = false;  // the ICE controlling and DTLS active side of the pair
    Client container;
    ContainerView view;
    std::string allocated;
    bool connectSent = false, connected = false;
};

struct End : LoopbackService<SharingParts> {
    End(const char* address, const char* exclude, const char* dn) : LoopbackService(address, exclude), dn(dn) {}
    Link& To(const std::string& id)
    {
        for (Link& l : links)
            if (l.id == id) return l;
        ADD_FAILURE() << "no channel " << id << " at " << address;
        return links.front();
    }
    const char* dn;
    Client session;
    std::list<Link> links;
};

// The UI side's key injection, recorded.
class Keys : public URemoteKeyboard {
public:
    void KeyboardEvent(int keyCode, bool keyDown) override { posted.push_back((keyDown ? "down " : "up ") + std::to_string(keyCode)); }
    std::vector<std::string> posted;
};

class SharingServicesTest : public LoopbackServicesTest, public UTimer {
protected:
    SharingServicesTest() { addresses = 3; }
    void SetUp() override
    {
        LoopbackServicesTest::SetUp();
        QuartzSimTakePostedEvents();
        window = TestPicture(640, 480);
        PaintText(window, 0, 0, 640, 480, 4);
        ShowEditorWindow(window);
        RemoteControlSetKeyboard(&keys);
        // Alice shares; her channel "c1" goes to Bob.
        Open(a);
        Open(b);
        Pair(a, "c1", b, "c1");
    }
    void TearDown() override
    {
        if (mainThread.joinable()) mainThread.join();
        tick.reset();
        for (End* e : {&a, &b, &c}) delete e->service;
        RemoteControlSetKeyboard(nullptr);
        CgSimReset();
        LoopbackServicesTest::TearDown();
    }
    // Alice's end of the channel to Bob.
    Link& sharer() { return a.To("c1"); }
    // The participant's service and its web client's sharing session.
    void Open(End& e)
    {
        Start(e);
        Login(e, "/appsharing", e.session.ws, e.session.record);
    }
    // A channel of each web client to the other, with its container; connected once both are
    // allocated.
    void Pair(End& x, const std::string& xId, End& y, const std::string& yId)
    {
        for (auto [e, id, far, farId, controlling] :
             {std::make_tuple(&x, xId, &y, yId, false), std::make_tuple(&y, yId, &x, xId, true)}) {
            e->links.emplace_back();
            Link& l = e->links.back();
            l.id = id;
            l.far = far;
            l.farId = farId;
            l.controlling = controlling;
            ASSERT_TRUE(e->session.ws->Deliver(R"({"mt":"AllocChannel","channel":")" + id + R"(","type":"RemoteRtp","dn":")" + e->dn +
                                               "\"}"));
            Login(*e, "/appsharing/" + id + "/", l.container.ws, l.container.record);
        }
    }
    // The web client's sharing session: the channels' answers, the applications offered.
    void ReadSession(End& e)
    {
        for (const auto& f : e.session.record.sent) {
            std::string mt = JsonField(f.data, "mt");
            if (mt == "AllocChannelResult") {
                std::string& allocated = e.To(JsonField(f.data, "channel")).allocated;
                allocated = AllocatedChannels(f.data);
                EXPECT_NE(allocated, "") << e.address << " " << f.data;
            } else if (mt == "ConnectChannelResult") {
                EXPECT_EQ(JsonField(f.data, "state"), "connected") << e.address << " " << f.data;
                e.To(JsonField(f.data, "channel")).connected = true;
            } else if (mt == "AddAppSharingApplication" && JsonField(f.data, "desktop") == "false") {
                editorId = JsonField(f.data, "id");  // the only window
            }
        }
        e.session.record.sent.clear();
    }
    // The session deletes a websocket once its close completed: none is used after that.
    void SendBinary(Client& c, const std::vector<byte>& m)
    {
        ASSERT_FALSE(c.record.closed) << "the container's websocket was closed";
        EXPECT_TRUE(c.ws->Deliver(std::string(m.begin(), m.end()), false));
    }
    // What a container answers by itself, unless its session has begun to close it.
    void Answer(Client& c, const std::vector<byte>& m)
    {
        if (!c.record.closeCalled) SendBinary(c, m);
    }
    // A container answers as a viewer does and rebuilds the picture; a sharer's container learns
    // the byte its web client addresses the viewer with.
    void ReadContainer(Link& l)
    {
        ContainerView& v = l.view;
        for (const auto& f : l.container.record.sent) {
            if (f.text || f.data.size() < 2) continue;
            const byte* m = (const byte*)f.data.data();
            size_t len = f.data.size();
            CreateSessionMessage create;
            UpdateSessionMessage update;
            ImageUpdateMessage tile;
            InfoMessage info;
            ClipboardChunk chunk;
            if (m[0] == CREATE_SESSION_ACK) {
                v.sharerView = m[1];
            } else if (Decode(m, len, &create) && create.type == CREATE_SESSION) {
                v.session = create.session;
                v.width = create.width;
                v.height = create.height;
                v.picture->UpdateAppResolution(v.width, v.height);
                Answer(l.container, {CREATE_SESSION_ACK, NotOwnerByte(create.session)});
            } else if (Decode(m, len, &update) && update.type == UPDATE_SESSION) {
                v.width = update.width;
                v.height = update.height;
                v.picture->UpdateAppResolution(v.width, v.height);
                Answer(l.container,
                       Encode(UpdateSessionMessage{UPDATE_SESSION_ACK, NotOwnerByte(update.session), update.width, update.height}));
            } else if (Decode(m, len, &tile)) {
                // A tile not sent before: a resend of an undelivered one is not new.
                if (v.seenTiles.insert({tile.column, tile.row, tile.version, tile.update}).second) v.tiles.insert({tile.column, tile.row});
                v.tileCount++;
                v.picture->AddImageUpdate(ImageUpdateFromMessage(tile));
            } else if (len == 2 && m[0] == DELETE_SESSION) {
                v.deletes++;
                v.deleted = true;
                Answer(l.container, {DELETE_SESSION_ACK, AnswerByte(m[1])});
            } else if (Decode(m, len, &info)) {
                v.infos.push_back(info);
                Answer(l.container, {INFO_MESSAGE_ACK, AnswerByte(info.session), info.sequence});
            } else if (m[0] == CLIPBOARD_UPDATE) {
                v.clipboardBytes.emplace_back(m, m + len);
                if (Decode(v.clipboardBytes.back().data(), len, &chunk)) v.clipboard.push_back(chunk);
            }
        }
        l.container.record.sent.clear();
    }
    // Where a viewer's picture differs from the window.
    std::string Differences(ContainerView& v)
    {
        if (v.width != window.width || v.height != window.height) return "another size";
        TestPicture p(v.width, v.height, 0);
        RenderScreenBuffer(nullptr, v.picture.get(), p.pixels.data(), v.width, v.height);
        size_t count = 0, first = 0;
        for (size_t i = 0; i < p.pixels.size(); i++) {
            if (!((p.pixels[i] ^ window.pixels[i]) & 0xffffff)) continue;
            if (!count++) first = i;
        }
        std::string out = std::to_string(count) + " pixels differ";
        if (count) out += ", first at " + std::to_string(first % v.width) + "," + std::to_string(first / v.width);
        return out;
    }
    // Painting the picture takes long: only once tiles came since the last time.
    bool PictureEqualsWindow(ContainerView& v)
    {
        if (v.tileCount == v.checkedTiles) return false;
        v.checkedTiles = v.tileCount;
        if (v.width != window.width || v.height != window.height) return false;
        TestPicture p(v.width, v.height, 0);
        RenderScreenBuffer(nullptr, v.picture.get(), p.pixels.data(), v.width, v.height);
        for (size_t i = 0; i < p.pixels.size(); i++)
            if ((p.pixels[i] ^ window.pixels[i]) & 0xffffff) return false;
        return true;
    }
    std::vector<End*> Opened()
    {
        std::vector<End*> out;
        for (End* e : {&a, &b, &c})
            if (e->service) out.push_back(e);
        return out;
    }
    // What every viewer saw, for a failure's message.
    std::string Views()
    {
        std::string out;
        for (End* e : Opened())
            for (Link& l : e->links)
                out += std::string(" ") + e->dn + "/" + l.id + ": session " + std::to_string(l.view.session) + ", " +
                       std::to_string(l.view.width) + "x" + std::to_string(l.view.height) + ", " + std::to_string(l.view.tileCount) +
                       " tiles, " + std::to_string(l.view.infos.size()) + " infos, " + std::to_string(l.view.deletes) +
                       " deletes, sharer saw " + std::to_string(l.view.sharerView) + ";";
        return out;
    }

    void TimerOnTimeout(ITimer*) override
    {
        for (End* e : Opened()) {
            ReadSession(*e);
            for (Link& l : e->links) ReadContainer(l);
        }
        for (End* e : Opened()) {
            for (Link& l : e->links) {
                Link& far = l.far->To(l.farId);
                if (l.connectSent || l.allocated.empty() || far.allocated.empty()) continue;
                for (auto [end, link] : {std::make_pair(e, &l), std::make_pair(l.far, &far)}) {
                    link->connectSent = true;
                    EXPECT_TRUE(end->session.ws->Deliver(
                        ConnectServicesRequest(link->id, link->controlling, link->far->To(link->farId).allocated)));
                }
            }
        }
        if (step) step();
        bool allClosed = true;
        for (End* e : Opened()) allClosed &= e->AnswerShutdown();
        if (!allClosed) tick->Start(10);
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
                        std::string pictures;
                        for (End* e : Opened())
                            for (Link& l : e->links)
                                if (l.view.width) pictures += " " + std::string(e->dn) + "/" + l.id + ": " + Differences(l.view) + ";";
                        ADD_FAILURE() << "did not arrive within 15 s: " << steps[next].what << " (" << Views() << pictures << ")";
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
                for (End* e : Opened()) {
                    for (Link& l : e->links)
                        if (!l.container.record.closed) l.container.ws->Close();
                    if (!e->session.record.closed) e->session.ws->Close();
                }
                mux->Shutdown();
            }
        };
        tick = std::make_unique<FnTimer>(mux, [this](FnTimer*) {
            elapsed += 10;
            TimerOnTimeout(nullptr);
        });
        tick->Start(5);
        Watchdog watchdog(mux, 90);
        mux->Run();
    }
    // The steps every test begins with: the pair connected, the editor offered to the sharer.
    Step Connected(Link& x, Link& y)
    {
        return {"both channels connected", nullptr, [&x, &y] { return x.connected && y.connected; }};
    }
    Step Offered(End& sharer)
    {
        return {"the editor offered to the sharer", [&sharer] { EXPECT_TRUE(sharer.session.ws->Deliver(R"({"mt":"SubscribeApplications"})")); },
                [this] { return !editorId.empty(); }};
    }
    Step Shared(End& sharer, ContainerView& viewer)
    {
        return {"the viewer's picture equal to the window",
                [this, &sharer] { EXPECT_TRUE(sharer.session.ws->Deliver(R"({"mt":"ShareApplication","id":)" + editorId + "}")); },
                [this, &viewer] { return PictureEqualsWindow(viewer); }};
    }

    End a{"127.0.0.2", "127.0.0.3,127.0.0.4,127.0.0.1", "Alice"};
    End b{"127.0.0.3", "127.0.0.2,127.0.0.4,127.0.0.1", "Bob"};
    End c{"127.0.0.4", "127.0.0.2,127.0.0.3,127.0.0.1", "Carol"};
    std::unique_ptr<FnTimer> tick;
    std::function<void()> step;
    bool ending = false;
    u64 elapsed = 0, quietSince = 0;
    TestPicture window{1, 1};
    std::string editorId;
    std::thread mainThread;
    Keys keys;
};

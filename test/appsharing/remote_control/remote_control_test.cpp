// Remote control against the Quartz event stand-in: the pointer events read back from the
// simulated desktop with their positions, buttons and order, the keys as the UI bridge receives
// them, and the close with work still queued.
#include "appsharing/remote_control/remote_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "appsharing/remote_control/remote_control_impl.h"
#include "appsharing/remote_control/remote_keyboard.h"
#include "platform/quartz_events/quartz_events_testing.h"
#include "sdk/common/log/instance_log.h"
#include "test/sdk/common/logged_lines.h"
#include "test/sdk/common/loop/loop_fixture.h"
#include "test/sdk/common/loop/loop_test_util.h"

namespace {

class TestLog : public IInstanceLog {
public:
    const char* GetAppName() override { return "test"; }
    const char* GetAppDomain() override { return ""; }
};

class Keys : public URemoteKeyboard {
public:
    void KeyboardEvent(int keyCode, bool keyDown) override { posted.push_back((keyDown ? "down " : "up ") + std::to_string(keyCode)); }
    std::vector<std::string> posted;
};

// What a test does to the control: a JSON command at an origin and aspect ratio, or a move, in
// a window of the given size (large enough for every point unless a test says otherwise).
struct Input {
    std::string json;  // empty: a MouseMove to (x, y)
    i16 originX = 0;
    i16 originY = 0;
    i32 aspect = 0;
    int x = 0;
    int y = 0;
    i32 width = 10000;
    i32 height = 10000;
};

Input Cmd(std::string json, i16 ox = 0, i16 oy = 0, i32 aspect = 0)
{
    return {std::move(json), ox, oy, aspect};
}

Input Move(int x, int y, i16 ox = 0, i16 oy = 0)
{
    Input in;
    in.originX = ox;
    in.originY = oy;
    in.x = x;
    in.y = y;
    return in;
}

// A posted event in a comparable form.
std::string Describe(const PostedInputEvent& e)
{
    std::string tap = e.tap == kCGHIDEventTap ? "" : " tap" + std::to_string(e.tap);
    switch (e.type) {
    case kCGEventScrollWheel:
        return "wheel units=" + std::to_string(e.units) + " wheels=" + std::to_string(e.wheelCount) + " " + std::to_string(e.wheel1) + tap;
    default:
        return "type" + std::to_string(e.type) + " (" + std::to_string((int)e.x) + "," + std::to_string((int)e.y) + ") button" +
               std::to_string(e.button) + (e.hasSource ? " sourced" : "") + tap;
    }
}

class RemoteControlTest : public LoopTest, public URemoteControl {
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        QuartzSimTakePostedEvents();
        RemoteControlSetKeyboard(&keys);
        control = IRemoteControl::Create(mux, this, &log);
        controls.push_back(control);
    }
    void TearDown() override
    {
        for (IRemoteControl* c : controls) delete c;
        RemoteControlSetKeyboard(nullptr);
        EXPECT_EQ(QuartzSimLiveObjects(), 0) << "an event was not released";
        LoopTest::TearDown();
    }
    // Every control is deleted once all have closed (the last close ends the loop).
    void RemoteControlCloseComplete() override
    {
        if (++closed == (int)controls.size()) mux->Shutdown();
    }

    void Give(IRemoteControl* to, const Input& in)
    {
        SharedWindow window{in.originX, in.originY, in.width, in.height, in.aspect};
        if (in.json.empty()) to->MouseMove(window, in.x, in.y, in.x, in.y);
        else to->SendCommand(window, in.json.data(), in.json.size());
    }

    // Runs the loop: first starts, then every 5 ms done is asked whether to close every control;
    // a wait that ends without done fails naming what did not come.
    void RunUntil(const std::function<void()>& first, const std::function<bool()>& done, const char* what,
                  const std::function<void()>& afterClose = [] {})
    {
        Call start([&](void*) { first(); });
        mux->PostExec(&start, nullptr);
        int waited = 0;
        FnTimer poll(mux, [&](FnTimer* t) {
            waited += 5;
            if (done() || waited >= 10000) {
                EXPECT_TRUE(done()) << what << " did not come within 10 s";
                for (IRemoteControl* c : controls) c->Close();
                afterClose();
            } else {
                t->Start(5);
            }
        });
        poll.Start(5);
        Watchdog watchdog(mux, 30);
        mux->Run();
        EXPECT_EQ(closed, (int)controls.size());
    }

    // Gives the inputs and returns the events posted once count of them reached the desktop.
    std::vector<std::string> Run(const std::vector<Input>& inputs, size_t count)
    {
        RunUntil([&] {
            for (const Input& in : inputs) Give(control, in);
        }, [&] { return QuartzSimPostedEvents().size() >= count; }, "the pointer events");
        std::vector<std::string> out;
        for (const PostedInputEvent& e : QuartzSimTakePostedEvents()) out.push_back(Describe(e));
        return out;
    }

    TestLog log;
    Keys keys;
    IRemoteControl* control = nullptr;
    std::vector<IRemoteControl*> controls;
    int closed = 0;
};

// Pointer input in the order it came: moves at origin + position (dragged while a button is
// held), clicks of the first button key present, wheel steps of three lines, coordinates divided
// by the aspect ratio in percent. Commands that carry no action post nothing.
TEST_F(RemoteControlTest, PointerEventsReachTheDesktopInOrder)
{
    std::vector<Input> inputs = {
        Move(10, 20, 100, 50),
        Cmd(R"({"mt":"mouse","x":10,"y":20,"leftDown":true})", 100, 50),
        Move(30, 40, 100, 50),
        Cmd(R"({"mt":"mouse","x":30,"y":40,"leftUp":true})", 100, 50),
        Move(5, 6),
        Cmd(R"({"mt":"mouse","x":200,"y":100,"rightDown":true})", 0, 0, 200),  // 50 %
        Move(7, 8),
        Cmd(R"({"mt":"mouse","x":200,"y":100,"rightUp":true})", 0, 0, 200),
        Cmd(R"({"mt":"mouse","wheel":1})"),
        Cmd(R"({"mt":"mouse","wheel":0})"),
        // Both left keys: only the up. A position alone, or nothing at all: no event.
        Cmd(R"({"mt":"mouse","x":1,"y":2,"leftDown":true,"leftUp":true})"),
        Cmd(R"({"mt":"mouse","x":1,"y":2})"),
        Cmd(R"({"mt":"mouse"})"),
        Cmd(R"({"mt":"touch","x":1,"y":2,"leftDown":true})"),
        Cmd(R"({"x":1,"y":2,"leftDown":true})"),
        Cmd(R"({"mt":"mouse","x":1,)"),
        Cmd(R"({"mt":"mouse","x":3,"y":4,"rightDown":1})", -100, 0),
        Move(9, 9),
    };
    std::vector<std::string> expected = {
        "type5 (110,70) button0",
        "type1 (110,70) button0",
        "type6 (130,90) button0",
        "type2 (130,90) button0",
        "type5 (5,6) button0",
        "type3 (100,50) button1",
        "type7 (7,8) button0",
        "type4 (100,50) button1",
        "wheel units=1 wheels=1 -3",
        "wheel units=1 wheels=1 3",
        "type2 (1,2) button0",
        "type3 (-97,4) button1",
        "type7 (9,9) button0",
    };
    EXPECT_EQ(Run(inputs, expected.size()), expected);
    EXPECT_TRUE(keys.posted.empty());
}

// The viewer's pointer reaches only the shared window (origin 100,50, 200 x 100 points): a move or
// click at a point outside it is dropped with a log line, one on its edges goes through, and a
// button held from inside is let go at the nearest point of the window. Keys are not limited.
TEST_F(RemoteControlTest, PointerInputStaysInsideTheSharedWindow)
{
    log.logFlags = remoteControlLogFlag;
    LoggedLines lines;
    struct Case {
        const char* where;
        int x, y;  // pixels of the shared picture
        i32 aspect;
        int atX, atY;  // on the desktop
        bool inside;
    } cases[] = {
        {"inside", 100, 50, 0, 200, 100, true},
        {"top-left corner", 0, 0, 0, 100, 50, true},
        {"last column", 199, 20, 0, 299, 70, true},
        {"last row", 20, 99, 0, 120, 149, true},
        {"last point, picture at 200 %", 399, 199, 200, 299, 149, true},
        {"left of it", -1, 20, 0, 99, 70, false},
        {"above it", 20, -1, 0, 120, 49, false},
        {"right of it", 200, 20, 0, 300, 70, false},
        {"below it", 20, 100, 0, 120, 150, false},
        {"right of it, picture at 200 %", 400, 0, 200, 300, 50, false},
        {"elsewhere on the desktop", 2000, 2000, 0, 2100, 2050, false},
    };
    auto in = [](std::string json, const Case& c) {
        Input i = Cmd(std::move(json), 100, 50, c.aspect);
        i.width = 200;
        i.height = 100;
        return i;
    };
    std::vector<Input> inputs;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        std::string at = R"("x":)" + std::to_string(c.x) + R"(,"y":)" + std::to_string(c.y);
        Input move = in("", c);
        move.x = c.aspect ? c.x * 100 / c.aspect : c.x;
        move.y = c.aspect ? c.y * 100 / c.aspect : c.y;
        inputs.push_back(move);
        inputs.push_back(in(R"({"mt":"mouse",)" + at + R"(,"leftDown":true})", c));
        inputs.push_back(in(R"({"mt":"mouse",)" + at + R"(,"leftUp":true})", c));
        if (!c.inside) continue;
        std::string point = "(" + std::to_string(c.atX) + "," + std::to_string(c.atY) + ")";
        for (const char* type : {"type5 ", "type1 ", "type2 "}) expected.push_back(type + point + " button0");
    }
    // Pressed inside, let go outside: the release comes at the window's edge.
    inputs.push_back(in(R"({"mt":"mouse","x":150,"y":50,"rightDown":true})", cases[0]));
    inputs.push_back(in(R"({"mt":"mouse","x":900,"y":-40,"rightUp":true})", cases[0]));
    expected.push_back("type3 (250,100) button1");
    expected.push_back("type4 (299,50) button1");
    // Keys still go to the bridge.
    inputs.push_back(Cmd(R"({"mt":"keyboard","keyDown":"a","code":"KeyA"})"));
    EXPECT_EQ(Run(inputs, expected.size()), expected);
    EXPECT_EQ(keys.posted, std::vector<std::string>{"down 0"});
    std::vector<std::string> logged = lines.Take();
    for (const Case& c : cases) {
        if (c.inside) continue;
        for (const char* what : {"move", "leftDown", "leftUp"}) {
            std::string line = std::string("mouse ") + what + " (" + std::to_string(c.atX) + "," + std::to_string(c.atY) +
                               ") outside the shared window (100,50 200x100) dropped";
            bool found = false;
            for (const std::string& l : logged) found |= l.find(line) != std::string::npos;
            EXPECT_TRUE(found) << c.where << ": " << line;
        }
    }
}

// Keys go to the UI bridge with their virtual key codes. A letter typed without modifiers while
// another is still down waits until the first one's key-up: overlapping typing keeps its order.
TEST_F(RemoteControlTest, KeysKeepTheirOrderAndModifiers)
{
    auto down = [](const char* key, const char* code) {
        return Cmd(std::string(R"({"mt":"keyboard","keyDown":")") + key + R"(","code":")" + code + R"("})");
    };
    auto up = [](const char* key, const char* code) {
        return Cmd(std::string(R"({"mt":"keyboard","keyUp":")") + key + R"(","code":")" + code + R"("})");
    };
    struct Case {
        const char* name;
        std::vector<Input> inputs;
        std::vector<std::string> posted;
    };
    std::vector<Case> cases = {
        {"overlapping letters", {down("a", "KeyA"), down("b", "KeyB"), up("a", "KeyA"), up("b", "KeyB")},
         {"down 0", "up 0", "down 11", "up 11"}},
        {"three overlapping letters",
         {down("a", "KeyA"), down("s", "KeyS"), up("a", "KeyA"), down("d", "KeyD"), up("s", "KeyS"), up("d", "KeyD")},
         {"down 0", "up 0", "down 1", "up 1", "down 2", "up 2"}},
        {"shift held: no waiting",
         {down("Shift", "ShiftLeft"), down("a", "KeyA"), down("b", "KeyB"), up("a", "KeyA"), up("b", "KeyB"), up("Shift", "ShiftLeft")},
         {"down 56", "down 0", "down 11", "up 0", "up 11", "up 56"}},
        {"shift released: letters wait again",
         {down("Shift", "ShiftRight"), up("Shift", "ShiftRight"), down("a", "KeyA"), down("b", "KeyB"), up("a", "KeyA"), up("b", "KeyB")},
         {"down 56", "up 56", "down 0", "up 0", "down 11", "up 11"}},
        {"command keys hold no modifier",
         {down("Meta", "CmdLeft"), down("a", "KeyA"), down("b", "KeyB"), up("a", "KeyA")},
         {"down 55", "down 0", "up 0", "down 11"}},
        {"keypad names find the main keys, unknown names code 0",
         {down("Enter", "NumpadEnter"), down("0", "Numpad0"), down("F1", "F1"), down("nokey", "X"), up("rightControl", "ControlRight")},
         {"down 52", "down 29", "down 122", "down 0", "up 62"}},
        {"a non-letter key ends the waiting", {down("a", "KeyA"), down("b", "KeyB"), down("Tab", "Tab"), up("a", "KeyA")},
         {"down 0", "down 48", "up 0"}},
    };
    for (const Case& c : cases) {
        // A control per case: held modifiers and waiting keys start empty. Keys are handed on
        // synchronously.
        IRemoteControl* one = IRemoteControl::Create(mux, this, &log);
        controls.push_back(one);
        keys.posted.clear();
        for (const Input& in : c.inputs) Give(one, in);
        EXPECT_EQ(keys.posted, c.posted) << c.name;
    }
    RunUntil([] {}, [] { return true; }, "nothing");
}

// A viewer that sends faster than the desktop takes events: what waits for the worker is capped,
// the rest is dropped. The worker is kept busy by holding its first post.
TEST_F(RemoteControlTest, QueuedPointerEventsAreCapped)
{
    int ticks = 0;
    size_t expectedAtLeast = 1 + RemoteControl::maxQueuedEvents;
    RunUntil([&] {
        QuartzSimHoldPosts(true);
        Give(control, Cmd(R"({"mt":"mouse","x":1,"y":1,"leftDown":true})"));
    }, [&] {
        if (ticks == 0 && QuartzSimHeldPosts() == 0) return false;
        // Two more ticks: the worker's first progress report has been handled by then.
        if (++ticks == 3) {
            for (int i = 0; i < 3000; i++) Give(control, Move(i, i));
            QuartzSimHoldPosts(false);
        }
        return ticks > 3 && QuartzSimPostedEvents().size() >= expectedAtLeast;
    }, "the capped pointer events");
    std::vector<PostedInputEvent> posted = QuartzSimTakePostedEvents();
    // The click, perhaps one move handed over before the worker reported its start, the cap.
    EXPECT_GE(posted.size(), expectedAtLeast);
    EXPECT_LE(posted.size(), expectedAtLeast + 1);
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted[0].type, kCGEventLeftMouseDown);
    for (size_t i = 1; i < posted.size(); i++) {
        EXPECT_EQ(posted[i].type, kCGEventLeftMouseDragged) << i;
        EXPECT_EQ((int)posted[i].x, (int)(i - 1)) << "moves keep their order";
    }
}

// Close drops what the worker has not started on; the close completes once the worker has
// finished the event it was posting.
TEST_F(RemoteControlTest, CloseDropsQueuedEvents)
{
    RunUntil([&] {
        QuartzSimHoldPosts(true);
        Give(control, Cmd(R"({"mt":"mouse","x":1,"y":1,"rightDown":true})"));
    }, [&] {
        if (QuartzSimHeldPosts() == 0) return false;
        for (int i = 0; i < 10; i++) Give(control, Move(i, i));
        return true;
    }, "the held post", [] { QuartzSimHoldPosts(false); });
    std::vector<std::string> posted;
    for (const PostedInputEvent& e : QuartzSimTakePostedEvents()) posted.push_back(Describe(e));
    EXPECT_EQ(posted, (std::vector<std::string>{"type3 (1,1) button1"}));
}
}  // namespace

// The posted results and the close of an object: results from a later pass, every posted call
// run before the close, the close reported once and never inside the call that asked for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sdk/common/loop/posted_calls.h"
#include "test/sdk/common/loop/loop_fixture.h"

namespace {

// An owner that records what reaches it; the test's own calls mark themselves, so that a
// callback from inside one is seen.
class Owner final : public UPostedCalls {
public:
    explicit Owner(IoMux* mux) : calls(mux, this, {"Owner", this, nullptr, 0}) {}
    void PostedCall(unsigned call) override
    {
        Note("call " + std::to_string(call));
        if (onCall) onCall(call);
    }
    bool CloseReady() override { return ready; }
    void FinalClose() override
    {
        Note("close");
        if (onClose) onClose();
    }
    void Do(const std::function<void()>& f)
    {
        inside = true;
        f();
        inside = false;
    }

    PostedCalls calls;
    std::vector<std::string> seen;
    bool ready = true;
    bool calledInside = false;
    std::function<void(unsigned)> onCall;
    std::function<void()> onClose;

private:
    void Note(const std::string& what)
    {
        if (inside) calledInside = true;
        seen.push_back(what);
    }
    bool inside = false;
};

class PostedCallsTest : public LoopTest {
protected:
    // Runs the loop until it has nothing left to do.
    void Drain()
    {
        for (int i = 0; i < 10 && mux->HasQueuedCalls(); i++) mux->RunExecs();
    }
};

TEST_F(PostedCallsTest, EveryPostedCallRunsBeforeTheRequestedClose)
{
    Owner o(mux);
    o.Do([&] {
        o.calls.Post(1);
        o.calls.Post(2);
        o.calls.Request();
        o.calls.Request();  // repeated: nothing more
        o.calls.Post(3);    // after the request: still answered
    });
    Drain();
    EXPECT_FALSE(o.calledInside);
    EXPECT_EQ(o.seen, (std::vector<std::string>{"call 1", "call 2", "call 3", "close"}));
    EXPECT_TRUE(o.calls.Open());
}

TEST_F(PostedCallsTest, ARequestedCloseWaitsForTheOwnerAForcedOneDoesNot)
{
    Owner o(mux);
    o.ready = false;
    o.Do([&] { o.calls.Request(); });
    Drain();
    EXPECT_TRUE(o.seen.empty());
    o.calls.CheckClose();
    EXPECT_TRUE(o.seen.empty());
    o.ready = true;
    o.calls.CheckClose();
    EXPECT_EQ(o.seen, std::vector<std::string>{"close"});

    // Once closed the object is open again; a failure closes it without asking.
    o.seen.clear();
    o.ready = false;
    o.calls.Post(7);
    o.calls.Force();  // from the loop: waits for the posted call only
    EXPECT_TRUE(o.seen.empty());
    Drain();
    EXPECT_EQ(o.seen, (std::vector<std::string>{"call 7", "close"}));

    o.seen.clear();
    o.calls.Force();  // nothing pending: at once
    EXPECT_EQ(o.seen, std::vector<std::string>{"close"});

    o.seen.clear();
    o.Do([&] { o.calls.ForceLater(); });
    EXPECT_TRUE(o.seen.empty());
    Drain();
    EXPECT_EQ(o.seen, std::vector<std::string>{"close"});
    EXPECT_FALSE(o.calledInside);
}

// A failure met inside a posted call closes after it; the owner may be deleted in the close.
TEST_F(PostedCallsTest, AFailureInsideAPostedCallClosesAfterItsEnd)
{
    Owner* o = new Owner(mux);
    std::vector<std::string> seen;
    o->onCall = [&](unsigned call) {
        o->calls.Force();
        seen.push_back(o->seen.back());
    };
    o->onClose = [&] {
        seen.push_back("close");
        delete o;
    };
    o->calls.Post(1);
    Drain();
    EXPECT_EQ(seen, (std::vector<std::string>{"call 1", "close"}));
}

// A noted close (nothing started yet) reports nothing until a close is requested; the object
// can be deleted before that, leaving nothing on the loop.
TEST_F(PostedCallsTest, ANotedCloseReportsOnlyOnceRequested)
{
    {
        Owner quiet(mux);
        quiet.calls.Note();
        Drain();
        EXPECT_TRUE(quiet.seen.empty());
    }
    Owner o(mux);
    o.calls.Note();
    o.calls.Post(4);
    Drain();
    EXPECT_EQ(o.seen, std::vector<std::string>{"call 4"});
    o.calls.Request();
    Drain();
    EXPECT_EQ(o.seen, (std::vector<std::string>{"call 4", "close"}));
}

// Deleting the object drops what it still has queued.
TEST_F(PostedCallsTest, DeletingTheObjectDropsItsPosts)
{
    Owner* o = new Owner(mux);
    o->calls.Post(1);
    o->calls.Request();
    EXPECT_TRUE(mux->HasQueuedCalls());
    delete o;
    EXPECT_FALSE(mux->HasQueuedCalls());
}

// A posted result may be the owner's last use: its user deletes it there (a resolver after its
// last answer), and the posts it still has queued go with it.
TEST_F(PostedCallsTest, TheOwnerMayBeDeletedInsideAPostedCall)
{
    Owner* o = new Owner(mux);
    unsigned ran = 0;
    o->onCall = [&](unsigned) {
        ran++;
        delete o;
    };
    o->calls.Post(1);
    o->calls.Post(2);
    Drain();
    EXPECT_EQ(ran, 1u);
    EXPECT_FALSE(mux->HasQueuedCalls());
}

// Another thread posts while the loop runs and posts its own calls: each runs once on the loop's
// thread, the thread's in its order, and the close requested after the thread's last one waits
// for every call still counted.
TEST_F(PostedCallsTest, PostsFromAnotherThreadRunOnTheLoopAndHoldTheClose)
{
    const unsigned count = 20000;
    Owner o(mux);
    const std::thread::id loopThread = std::this_thread::get_id();
    std::vector<unsigned> fromThread;
    unsigned own = 0;
    bool offLoop = false;
    o.onCall = [&](unsigned call) {
        if (std::this_thread::get_id() != loopThread) offLoop = true;
        if (call >= count) {
            own++;
            return;
        }
        fromThread.push_back(call);
        o.calls.Post(count + call);
        if (call == count - 1) o.calls.Request();
    };
    o.onClose = [&] { mux->Shutdown(); };
    std::thread poster([&] {
        for (unsigned i = 0; i < count; i++) o.calls.PostLocked(i);
    });
    mux->Run();
    poster.join();
    EXPECT_FALSE(offLoop);
    ASSERT_EQ(fromThread.size(), count);
    for (unsigned i = 0; i < count; i++) ASSERT_EQ(fromThread[i], i) << "the thread's posts ran out of order";
    EXPECT_EQ(own, count) << "the close came before the loop's own posts had run";
    EXPECT_EQ(o.seen.back(), "close");
    EXPECT_EQ(std::count(o.seen.begin(), o.seen.end(), "close"), 1);
}

}  // namespace

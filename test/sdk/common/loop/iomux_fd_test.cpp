#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <string>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "sdk/common/loop/iomux.h"
#include "sdk/common/loop/iomux_fd_table.h"
#include "test/sdk/common/loop/loop_test_util.h"

namespace {

class Ctx : public UIoContext {
public:
    void IoContextNotify(bool readable, bool writable) override
    {
        reads += readable;
        writes += writable;
        calls++;
        if (onNotify) onNotify(readable, writable);
    }
    int reads = 0, writes = 0, calls = 0;
    std::function<void(bool, bool)> onNotify;
};

TEST(IoMuxFdTable, ConfiguredLimits)
{
    struct Case {
        int configured, limit;
    } cases[] = {{0, 500}, {100, 500}, {510, 500}, {511, 501}, {1000, 990}, {2010, 2000}, {2011, 2000}, {100000, 2000}};
    for (const Case& c : cases) EXPECT_EQ(IoMuxFdTable::LimitFor(c.configured), c.limit) << c.configured;
}

// Slots: holes are never dispatched, new entries wait behind the polled ones, compaction keeps
// the order, one-shot reports take their event away.
TEST(IoMuxFdTable, SlotsHolesAndOneShot)
{
    auto table = std::make_unique<IoMuxFdTable>();
    Ctx a, b, c, d;
    ASSERT_TRUE(table->Add(10, &a, false));
    ASSERT_TRUE(table->Add(11, &b, true));
    ASSERT_TRUE(table->Add(12, &c, false));
    table->Prepare();
    ASSERT_EQ(table->PolledCount(), 3);
    EXPECT_EQ(table->PollRecords()[1].events, POLLIN | POLLHUP | POLLOUT);
    EXPECT_EQ(table->registeredCount, 4);

    ASSERT_TRUE(table->Remove(&b));
    EXPECT_FALSE(table->Remove(&b));
    ASSERT_TRUE(table->Add(13, &d, false));  // behind the polled slots, not into b's hole
    for (int i = 0; i < 3; i++) table->PollRecords()[i].revents = POLLIN;
    table->Dispatch();
    EXPECT_EQ(a.reads, 1);
    EXPECT_EQ(b.calls, 0);
    EXPECT_EQ(c.reads, 1);
    EXPECT_EQ(d.calls, 0);

    table->Prepare();
    ASSERT_EQ(table->PolledCount(), 3);
    EXPECT_EQ(table->PollRecords()[0].fd, 10);
    EXPECT_EQ(table->PollRecords()[1].fd, 12);
    EXPECT_EQ(table->PollRecords()[2].fd, 13);

    table->Arm(&d, false, true);
    EXPECT_EQ(table->PollRecords()[2].events, POLLIN | POLLHUP | POLLOUT);
    table->PollRecords()[2].revents = POLLOUT;
    table->Dispatch();
    EXPECT_EQ(d.writes, 1);
    EXPECT_EQ(table->PollRecords()[2].events, POLLIN | POLLHUP);

    // Error results: flags set before the call, both readiness arguments false.
    table->PollRecords()[0].revents = POLLHUP;
    table->PollRecords()[1].revents = POLLNVAL;
    testing::internal::CaptureStderr();
    table->Dispatch();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(a.hangup, 1);
    EXPECT_EQ(a.error, 0);
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(c.error, 1);
    EXPECT_EQ(c.calls, 2);
    EXPECT_NE(log.find("IoMux::Run poll error:00000020!"), std::string::npos) << log;
}

TEST(IoMuxFdTable, FullTableRefuses)
{
    auto table = std::make_unique<IoMuxFdTable>();
    std::vector<Ctx> ctxs(IoMuxFdTable::capacity + 1);
    for (int i = 0; i < IoMuxFdTable::capacity; i++) ASSERT_TRUE(table->Add(3, &ctxs[i], false));
    EXPECT_FALSE(table->Add(3, &ctxs.back(), false));
    EXPECT_EQ(table->registeredCount, IoMuxFdTable::capacity + 1);
}

class LoopFdTest : public testing::Test {
protected:
    void SetUp() override { mux = IoMux::Create(false, 0, false); }
    void TearDown() override { delete mux; }
    IoMux* mux = nullptr;
};

TEST_F(LoopFdTest, RegisterTwiceOnlyUpdatesDescriptorAndFullTableIsRefused)
{
    Ctx c;
    mux->FDRegister(100, &c, false);
    mux->FDRegister(101, &c, false);
    EXPECT_EQ(c.fd, 101);
    EXPECT_EQ(c.registered, 1);
    mux->FDUnregister(&c);
    EXPECT_EQ(c.registered, 0);

    // The wake-up pipe holds one slot; fill the rest.
    std::vector<Ctx> many(IoMuxFdTable::capacity);
    for (int i = 0; i < IoMuxFdTable::capacity - 1; i++) mux->FDRegister(100, &many[i], false);
    testing::internal::CaptureStderr();
    mux->FDRegister(100, &many.back(), false);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(many.back().registered, 0);
    for (Ctx& m : many) mux->FDUnregister(&m);
}

TEST_F(LoopFdTest, CanAcceptFdAgainstLimit)
{
    // Registered count starts at 1 and the wake-up pipe adds one.
    std::vector<Ctx> ctxs(600);
    for (int i = 0; i < 497; i++) mux->FDRegister(100, &ctxs[i], false);
    EXPECT_TRUE(mux->CanAcceptFD());
    mux->FDRegister(100, &ctxs[497], false);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(mux->CanAcceptFD());
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("IoMux::CanAcceptFD out of FDs cur:500!"), std::string::npos) << log;
    for (Ctx& c : ctxs) mux->FDUnregister(&c);
}

TEST(LoopFdLimit, RunAppliesConfiguredLimit)
{
    IoMux* mux = IoMux::Create(false, 1000, false);
    Call stop([&](void*) { mux->Shutdown(); });
    mux->PostExec(&stop, nullptr);
    testing::internal::CaptureStderr();
    mux->Run();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("IoMux::SetConfig maxFd:990"), std::string::npos) << log;
    std::vector<Ctx> ctxs(990);
    for (int i = 0; i < 987; i++) mux->FDRegister(100, &ctxs[i], false);
    EXPECT_TRUE(mux->CanAcceptFD());
    mux->FDRegister(100, &ctxs[987], false);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(mux->CanAcceptFD());
    testing::internal::GetCapturedStderr();
    for (Ctx& c : ctxs) mux->FDUnregister(&c);
    delete mux;
}

// An always-writable descriptor is reported 8 times in a row, then not until other activity
// (here a post from another thread), which allows 8 more.
TEST_F(LoopFdTest, WriteReadinessIsCappedUntilOtherActivity)
{
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    Watchdog watchdog(mux, 20);
    watchdog.Cancel();  // the loop must be able to sleep without limit
    Ctx w;
    mux->FDRegister(sv[0], &w, true);
    std::vector<int> writesAtPost;
    Call check([&](void*) {
        writesAtPost.push_back(w.writes);
        if (writesAtPost.size() == 2) mux->Shutdown();
    });
    PassRecorder passes;
    std::vector<std::thread> posters;
    passes.onPass = [&](int) {
        // After 8 (16) reports the loop is about to sleep: post from another thread, which
        // waits for the lock until the loop is inside poll().
        if ((int)posters.size() < 2 && w.writes == 8 * ((int)posters.size() + 1))
            posters.emplace_back([&] { mux->PostExecLocked(&check, nullptr); });
    };
    mux->SetMainLoopExtension(&passes);
    mux->Run();
    for (auto& p : posters) p.join();
    EXPECT_EQ(writesAtPost, (std::vector<int>{8, 16}));
    mux->FDClose(&w);
    close(sv[1]);
}

// A descriptor removed by an earlier callback of the same pass is not reported in that pass.
TEST_F(LoopFdTest, RemovedInEarlierCallbackIsNotReported)
{
    int p1[2], p2[2];
    ASSERT_EQ(pipe(p1), 0);
    ASSERT_EQ(pipe(p2), 0);
    ASSERT_EQ(write(p1[1], "x", 1), 1);
    ASSERT_EQ(write(p2[1], "x", 1), 1);
    Watchdog watchdog(mux, 20);
    Ctx first, second;
    first.onNotify = [&](bool, bool) {
        mux->FDClose(&second);
        mux->FDUnregister(&first);
        mux->Shutdown();
    };
    mux->FDRegister(p1[0], &first, false);
    mux->FDRegister(p2[0], &second, false);
    mux->Run();
    EXPECT_EQ(first.reads, 1);
    EXPECT_EQ(second.calls, 0);
    close(p1[0]);
    close(p1[1]);
    close(p2[1]);
}

TEST_F(LoopFdTest, HangUpIsReportedThroughFlag)
{
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    close(p[1]);
    Watchdog watchdog(mux, 20);
    Ctx c;
    c.onNotify = [&](bool, bool) {
        mux->FDClose(&c);
        mux->Shutdown();
    };
    mux->FDRegister(p[0], &c, false);
    mux->Run();
    EXPECT_EQ(c.hangup, 1);
    EXPECT_EQ(c.calls, 1);
}

}  // namespace

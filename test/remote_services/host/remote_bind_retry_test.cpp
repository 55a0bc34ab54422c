// The Citrix instance's bind retries, on a clock the test moves: while its path cannot be bound
// it tries again after 1, 2, 4, 8, 16 and then every 32 seconds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "remote_services/host/remote_services.h"
#include "remote_services/host/remote_services_service.h"
#include "sdk/common/socket/udsocket_provider.h"
#include "test/remote_services/remote_host_fixture.h"
#include "test/remote_services/remote_test_doubles.h"
#include "test/sdk/common/loop/loop_fixture.h"
#include "test/sdk/common/loop/loop_test_util.h"

namespace {

class CountingProvider : public UDSocketProvider {
public:
    ISocket* CreateSocket(IoMux* iomux, USocket* user, IInstanceLog* log, bool useIPv6, ISocketContext* context) override
    {
        sockets++;
        return UDSocketProvider::CreateSocket(iomux, user, log, useIPv6, context);
    }
    int sockets = 0;
};

class RemoteBindRetryTest : public RemoteHostTest {
protected:
    void SetUp() override
    {
        RemoteHostTest::SetUp();
        mux->SetClock(&clock);
        MakeService(&provider, &executors, &executors.r);
    }
    void TearDown() override
    {
        service->localInstance->Stop();
        delete service;
        RemoteHostTest::TearDown();
    }
    // Moves the clock, fires what is due and runs the posted calls that follow, as loop passes do.
    void Pass(unsigned ms)
    {
        clock.Advance(ms);
        mux->RefreshClock();
        mux->FireTimers();
        while (mux->HasQueuedCalls()) mux->RunExecs();
    }

    FakeClock clock;
    CountingProvider provider;
    FakeExecutors executors;
};

TEST_F(RemoteBindRetryTest, RetriesAtDoublingIntervalsUpTo32Seconds)
{
    // A plain file where the socket should be: the connect fails, and so does every bind, since
    // only a socket file is ever replaced.
    close(open(path.c_str(), O_WRONLY | O_CREAT, 0600));
    citrix->StartService();
    Pass(0);
    EXPECT_EQ(provider.sockets, 1);
    EXPECT_EQ(citrix->MainState(), MainSocketState::None);
    int attempts = 1;
    for (unsigned interval : {1000u, 2000u, 4000u, 8000u, 16000u, 32000u, 32000u, 32000u}) {
        SCOPED_TRACE(interval);
        Pass(interval - 1);
        EXPECT_EQ(provider.sockets, attempts) << "not before the interval is over";
        Pass(1);
        EXPECT_EQ(provider.sockets, ++attempts);
        EXPECT_EQ(citrix->MainState(), MainSocketState::None);
        struct stat st;
        EXPECT_TRUE(lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) << "the file is left alone";
    }
    // Once the path is free the next try binds and listens; the pipe list records the path.
    unlink(path.c_str());
    Pass(32000);
    EXPECT_EQ(citrix->MainState(), MainSocketState::Listening);
    ASSERT_NE(citrix->PipeList()->first, nullptr);
    EXPECT_STREQ(citrix->PipeList()->first->pipe, path.c_str());
    EXPECT_EQ(citrix->PipeList()->first->next, nullptr);
    Pass(64000);
    EXPECT_EQ(provider.sockets, attempts + 1) << "no retry while listening";
    citrix->Stop();
    Pass(0);
    EXPECT_EQ(service->citrixInstance, nullptr);
}

// Stopping while a retry waits ends the instance at once and tries nothing more.
TEST_F(RemoteBindRetryTest, StopCancelsTheRetry)
{
    close(open(path.c_str(), O_WRONLY | O_CREAT, 0600));
    citrix->StartService();
    Pass(0);
    citrix->Stop();
    EXPECT_EQ(service->citrixInstance, nullptr);
    Pass(1000);
    EXPECT_EQ(provider.sockets, 1);
}

}  // namespace

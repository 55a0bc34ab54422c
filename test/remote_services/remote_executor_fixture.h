#pragma once
// The executor tests: the rig of remote_executor_rig.h on the test's loop, in a temporary
// Documents directory.
#include <fcntl.h>
#include <unistd.h>

#include <initializer_list>

#include "test/remote_services/remote_executor_rig.h"
#include "test/remote_services/remote_test_frames.h"
#include "test/sdk/common/loop/loop_fixture.h"

class RemoteExecutorTest : public LoopTest, public RemoteExecutorRig {
protected:
    using RemoteExecutorRig::Run;
    void SetUp() override
    {
        LoopTest::SetUp();
        std::string path = docs.dir + "/citrix";
        close(open(path.c_str(), O_WRONLY | O_CREAT, 0600));
        Start(mux, docs.dir + "/windows", path, PlugInExecutors());
        ASSERT_NE(relay, nullptr);
        EXPECT_EQ(Replies(), Events({R"({"inf":"StaticVirtualChannel","mt":"hublioDllConnected"})",
                                     R"({"inf":"StaticVirtualChannel","mt":"hublioDllConnected"})"}));
        Take();
    }
    void TearDown() override
    {
        EXPECT_TRUE(Stop()) << "every executor gone, the instance has stopped";
        LoopTest::TearDown();
    }
    // Executors over other services than the doubles, made on the test's loop; null: the doubles.
    virtual IRemoteServicesExecutors* PlugInExecutors() { return nullptr; }
    Events Replies()
    {
        bool cut = false;
        Events e = RemoteExecutorRig::Replies(&cut);
        EXPECT_FALSE(cut) << "a frame was cut";
        return e;
    }

    struct MessageCase {
        const char* text;
        Events want;
    };
    // Each message from the relay, and the calls it sets off at the local services.
    void ExpectEach(std::initializer_list<MessageCase> cases)
    {
        for (const MessageCase& c : cases) {
            Recv(c.text);
            EXPECT_EQ(Take(), c.want) << c.text;
        }
    }

    TempDocuments docs;
};

// What the frames of the relay do once they are cut out: the executors, the users and the
// launcher they reach. No socket: frames go straight to the dispatcher.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "remote_services/frame/remote_frame.h"
#include "remote_services/host/remote_services.h"
#include "remote_services/host/remote_services_service.h"
#include "sdk/common/socket/udsocket_provider.h"
#include "test/remote_services/remote_host_fixture.h"
#include "test/remote_services/remote_test_doubles.h"
#include "test/remote_services/remote_test_frames.h"

namespace {

using Events = std::vector<std::string>;

class RemoteDispatchTest : public RemoteHostTest {
protected:
    void SetUp() override
    {
        RemoteHostTest::SetUp();
        MakeService(&provider, &executors, &executors.r);
        instance = citrix;
        instance->SetRemoteServicesUser(&user);
        instance->SetRemoteServicesUser(&user);
    }
    void TearDown() override
    {
        Recv(R"({"inf":"ISignalingRemote","mt":"DeleteCall","callId":1})");
        Recv(R"({"inf":"ISignalingRemote","mt":"DeleteCall","callId":2})");
        service->localInstance->Stop();
        instance->Stop();
        mux->RunExecs();
        EXPECT_EQ(service->localInstance, nullptr);
        EXPECT_EQ(service->citrixInstance, nullptr) << "every executor gone, the instance has stopped";
        delete service;
        RemoteHostTest::TearDown();
    }
    void Recv(const std::string& text)
    {
        std::string copy = text;
        instance->RecvDll(copy.data(), copy.size() + 1);
    }
    Events Take() { return executors.r.Take(); }

    UDSocketProvider provider;
    FakeExecutors executors;
    FakeUser user{&executors.r};
    RemoteServices* instance = nullptr;
};

TEST_F(RemoteDispatchTest, MessagesReachTheirExecutors)
{
    struct Case {
        const char* text;
        Events want;
    } cases[] = {
        {R"({"inf":"IMedia","mt":"CreateMedia","id":0,"callId":1,"mediaType":0})", {"media 0/1/0 created"}},
        // The same id and callId again: a message to that executor, not a second one.
        {R"({"inf":"IMedia","mt":"CreateMedia","id":0,"callId":1,"mediaType":0})", {"media 0/1/0 CreateMedia"}},
        {R"({"inf":"IMedia","mt":"CreateMedia","id":1,"callId":1,"mediaType":1})", {"media 1/1/1 created"}},
        {R"({"inf":"IMedia","mt":"CreateMedia","id":1,"callId":2,"mediaType":1})", {"media 1/2/1 created"}},
        {R"({"inf":"IMedia","mt":"Connect","id":1,"callId":2})", {"media 1/2/1 Connect"}},
        // Without an executor, or without an id, only CreateMedia counts.
        {R"({"inf":"IMedia","mt":"Connect","id":5,"callId":2})", {}},
        {R"({"inf":"IMedia","mt":"CreateMedia","callId":2})", {}},
        {R"({"inf":"IAudioIo","mt":"QueryDevices"})", {"audio QueryDevices"}},
        {R"({"inf":"IAudioIoChannel","mt":"Open"})", {"audio Open"}},
        {R"({"inf":"IVideoIo","mt":"StartVideoDevice"})", {"video StartVideoDevice"}},
        {R"({"inf":"IVideoIoChannel","mt":"Close"})", {"video Close"}},
        {R"({"inf":"IRingerIo","mt":"Ring"})", {"ringer Ring"}},
        {R"({"mt":"UserOptions","pbx":true,"logFlags":{"value":"80000"}})", {"user UserOptions logFlags=80000"}},
        // Ignored: other interfaces (U-side ones included), no "mt", no "inf", text that is no
        // object or does not decode.
        {R"({"inf":"UMedia","mt":"MediaInitializeComplete","id":0,"callId":1})", {}},
        {R"({"inf":"IFax","mt":"Send"})", {}},
        {R"({"inf":"IAudioIo"})", {}},
        {R"({"mt":"Other"})", {}},
        {R"({"inf":"ISignalingRemote","mt":"CreateCall","callId":1})", {}},
        {R"(["inf","IAudioIo"])", {}},
        {R"({"inf":"IAudioIo","mt":)", {}},
        {"TimerOnTimeout", {}},
        // Every executor of the call ends, audio and video alike; the other call's stays.
        {R"({"inf":"ISignalingRemote","mt":"DeleteCall","callId":1})", {"media 0/1/0 deleted", "media 1/1/1 deleted"}},
        {R"({"inf":"IMedia","mt":"Connect","id":1,"callId":1})", {}},
        {R"({"inf":"IMedia","mt":"Connect","id":1,"callId":2})", {"media 1/2/1 Connect"}},
    };
    for (const Case& c : cases) {
        Recv(c.text);
        EXPECT_EQ(Take(), c.want) << c.text;
    }
}

TEST_F(RemoteDispatchTest, BinaryVideoFrameReachesEachVideoExecutor)
{
    Recv(R"({"inf":"IMedia","mt":"CreateMedia","id":0,"callId":1,"mediaType":0})");
    Recv(R"({"inf":"IMedia","mt":"CreateMedia","id":1,"callId":1,"mediaType":1})");
    Recv(R"({"inf":"IMedia","mt":"CreateMedia","id":1,"callId":2,"mediaType":1})");
    Take();
    struct Case {
        Bytes frame;
        Events want;
    } cases[] = {
        {Binary(1, 0, 90000, 1000), {"media 1/1/1 rtp 1000 ts=90000", "media 1/2/1 rtp 1000 ts=90000"}},
        {Binary(1, 0, 90000, 0), {"media 1/1/1 rtp 0 ts=90000", "media 1/2/1 rtp 0 ts=90000"}},
        {Binary(1, 1, 90000, 10), {}},
        {Binary(2, 0, 90000, 10), {}},
        {Bytes{0, 0, 0, 3, 1, 0, 1, 0}, {}},  // shorter than the binary header
    };
    for (const Case& c : cases) {
        instance->RemoteFrameReceived(REMOTE_FRAME_BINARY, (byte*)c.frame.data(), c.frame.size());
        EXPECT_EQ(Take(), c.want) << c.frame.size();
    }
}

TEST_F(RemoteDispatchTest, ServerPresenceReachesUsersAndExecutors)
{
    Recv(R"({"inf":"IMedia","mt":"CreateMedia","id":0,"callId":1,"mediaType":0})");
    Take();
    Recv(R"({"inf":"StaticVirtualChannel","mt":"hublioServerConnected"})");
    EXPECT_TRUE(instance->RemoteServerIsConnected());
    // Media executors keep the connection they were made with.
    EXPECT_EQ(Take(), Events({"user server connected", "audio connected without connection",
                              "video connected without connection", "ringer connected without connection"}));
    Recv(R"({"inf":"StaticVirtualChannel","mt":"hublioServerDisconnected"})");
    EXPECT_FALSE(instance->RemoteServerIsConnected());
    EXPECT_EQ(Take(), Events({"user server disconnected", "audio disconnected", "media 0/1/0 disconnected",
                              "video disconnected", "ringer disconnected"}));
    // The application quits only after the executors heard it, and from a later pass.
    Recv(R"({"inf":"StaticVirtualChannel","mt":"ClosePlugin"})");
    EXPECT_EQ(Take(), Events({"user server disconnected", "audio disconnected", "media 0/1/0 disconnected",
                              "video disconnected", "ringer disconnected"}));
    mux->RunExecs();
    EXPECT_EQ(Take(), Events({"launcher shutdown"}));
}

}  // namespace

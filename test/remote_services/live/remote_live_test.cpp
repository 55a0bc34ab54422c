// Message orders a misbehaving in-session client may send, replayed against the application's
// executors over real media sessions on loopback and the real audio service: none may crash the
// program, leak, leave a channel open (the quit would wait for it) or keep a media from reporting.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "test/remote_services/live/remote_live_rig.h"
#include "test/sdk/common/loop/loop_fixture.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define HUBLIO_LEAK_CHECK 1
#endif
#endif

namespace {

const char* const kCreate = R"({"inf":"IMedia","mt":"CreateMedia","id":1,"callId":1,"mediaType":0})";
const char* const kInitialize = R"({"inf":"IMedia","mt":"Initialize","id":1,"callId":1,"mediaType":0})";
const char* const kClose = R"({"inf":"IMedia","mt":"Close","id":1,"callId":1})";
const char* const kCreateChannel = R"({"inf":"IAudioIo","mt":"CreateChannel","id":1,"callId":1})";
const char* const kCloseChannel = R"({"inf":"IAudioIoChannel","mt":"Close","id":1,"callId":1})";
const char* const kDeleteCall = R"({"inf":"ISignalingRemote","mt":"DeleteCall","callId":1})";
const char* const kCreateVideoChannel = R"({"inf":"IVideoIo","mt":"CreateChannel","id":1,"callId":1})";
const char* const kCloseVideoChannel = R"({"inf":"IVideoIoChannel","mt":"Close","id":1,"callId":1})";

std::string Retyped(int mediaType)
{
    return R"({"inf":"IMedia","mt":"Initialize","id":1,"callId":1,"mediaType":)" + std::to_string(mediaType) + "}";
}

// A UDP port on 127.0.0.2 that was free a moment ago.
u16 FreePort()
{
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7f000002);
    socklen_t len = sizeof a;
    u16 port = 0;
    if (bind(s, (sockaddr*)&a, sizeof a) == 0 && getsockname(s, (sockaddr*)&a, &len) == 0) port = ntohs(a.sin_port);
    close(s);
    return port;
}

class RemoteLiveTest : public LoopTest {
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        rig.StartLive(mux, withVideo ? AppClientMediaParts().CreateVideoIo(mux, &rig.log, &rig.settings) : nullptr);
        ASSERT_TRUE(rig.relay);
    }
    void TearDown() override
    {
        rig.Finish();
        LoopTest::TearDown();
    }
    // The messages, each followed by ms of loop passes, then the stop; false when a step did
    // not come.
    bool Replay(const std::vector<std::string>& messages, unsigned ms = 50)
    {
        SocketScript script(mux, 60);
        for (const std::string& m : messages) rig.Send(script, m, ms);
        rig.Stopping(script);
        return script.Run();
    }

    RemoteLiveRig rig;
    bool withVideo = false;  // the real video service too
};

class RemoteLiveVideoTest : public RemoteLiveTest {
protected:
    RemoteLiveVideoTest() { withVideo = true; }
};

TEST_F(RemoteLiveTest, SecondMulticastConnectKeepsTheBoundSocket)
{
    std::string connect = R"({"inf":"IMedia","mt":"Connect","id":1,"callId":1,"channels":{"ch":[{"coder":"G722",)"
                          R"("pt":9,"mc_addr":"127.0.0.2","mc_port":)" +
                          std::to_string(FreePort()) + "}]}}";
    // Another group replaces the socket.
    std::string other = connect;
    other.replace(other.find("127.0.0.2"), 9, "127.0.0.3");
    SocketScript script(mux, 60);
    rig.Send(script, kCreate);
    rig.Send(script, kInitialize);
    rig.AwaitSent(script, "MediaInitializeComplete", 1);
    rig.Send(script, connect);
    rig.AwaitSent(script, R"("state":"connected")", 1);
    rig.Send(script, connect);
    rig.AwaitSent(script, R"("state":"connected")", 2);
    rig.Send(script, other);
    rig.AwaitSent(script, "MediaConnectResult", 3);
    rig.Send(script, kClose);
    rig.AwaitSent(script, "MediaCloseComplete", 1);
    rig.Stopping(script);
    EXPECT_TRUE(script.Run()) << "step " << script.StepsDone();
}

// An "Initialize" of another media type once the call's channel exists: the channel is still
// found for its close, whatever the order of the messages that follow. It was left open, so the
// executor and the audio service never closed (the quit needed its fallback).
TEST_F(RemoteLiveTest, ChannelOfARetypedMediaIsClosed)
{
    EXPECT_TRUE(Replay({kCreate, kCreateChannel, Retyped(1), kCloseChannel, kClose, kDeleteCall}));
}

// The same with the media typed back and a further channel: the executor, deleted by the close
// of the channel it had been left with, was written to.
TEST_F(RemoteLiveTest, NewChannelAfterALeftOneDoesNotOutliveItsExecutor)
{
    EXPECT_TRUE(Replay({kCreate, kCreateChannel, Retyped(1), kCloseChannel, Retyped(0), kClose, kDeleteCall,
                        kCreateChannel, kCloseChannel}));
}

// The call's audio channel is all that keeps its media executor once an "Initialize" made the
// media a video one, the media closed and the call was deleted. A video channel of the call then
// reaches that executor, which must still be there when the audio channel's close ends it (it
// was written to after it had been freed).
TEST_F(RemoteLiveVideoTest, VideoChannelForAnExecutorKeptOnlyByItsAudioChannel)
{
    SocketScript script(mux, 60);
    rig.Send(script, kCreate);
    rig.Send(script, kCreateChannel);
    rig.Send(script, Retyped(1));
    rig.Send(script, kClose);
    rig.AwaitSent(script, "MediaCloseComplete", 1);
    rig.Send(script, kDeleteCall);
    rig.Send(script, kCreateVideoChannel);
    rig.Send(script, kCloseVideoChannel);
    rig.Stopping(script);
    EXPECT_TRUE(script.Run()) << "step " << script.StepsDone();
}

// A channel of the other kind handed to a media executor that holds one (its media was retyped
// in between): the device executor's record of the held channel is the only way to close it,
// so that channel stays, and the new one goes. The held channel was closed and freed while its
// record still named it, and the client's next message for it used freed memory.
struct HandOverCase {
    const char* name;
    std::vector<std::string> messages;
};

class RemoteLiveHandOverTest : public RemoteLiveVideoTest, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(RemoteLiveHandOverTest, ChannelOfTheOtherKindLeavesTheHeldOneRecorded)
{
    EXPECT_TRUE(Replay(GetParam().messages, 100));
}

const char* const kOpenChannel = R"({"inf":"IAudioIoChannel","mt":"Open","id":1,"callId":1})";
const char* const kInitializeChannel =
    R"({"inf":"IAudioIoChannel","mt":"InitializeChannel","id":1,"callId":1,"coder":1,"mediaPacketizationMs":20})";
const char* const kOpenVideoChannel = R"({"inf":"IVideoIoChannel","mt":"Open","id":1,"callId":1})";

INSTANTIATE_TEST_SUITE_P(
    Kinds, RemoteLiveHandOverTest,
    ::testing::Values(HandOverCase{"AudioHeldVideoHanded",
                                   {kCreate, kCreateChannel, Retyped(1), kCreateVideoChannel, kOpenChannel,
                                    kInitializeChannel, kCloseChannel, kCloseVideoChannel, kClose, kDeleteCall}},
                      HandOverCase{"VideoHeldAudioHanded",
                                   {kCreate, Retyped(1), kCreateVideoChannel, Retyped(0), kCreateChannel,
                                    kOpenVideoChannel, kCloseVideoChannel, kCloseChannel, kClose, kDeleteCall}}),
    [](const ::testing::TestParamInfo<HandOverCase>& info) { return std::string(info.param.name); });

TEST_F(RemoteLiveTest, ConnectToAClosingMediaLeaksNothing)
{
    SocketScript script(mux, 60);
    rig.Send(script, kCreate);
    rig.Send(script, kInitialize);
    rig.AwaitSent(script, "MediaInitializeComplete", 1);
    // All in one pass: the media is still closing when the Connects come.
    script.Then([this] {
        std::string messages = kClose;
        for (int i = 0; i < 20; i++)
            messages += std::string("\n") +
                        R"({"inf":"IMedia","mt":"Connect","id":1,"callId":1,"channels":{"ch":[{"coder":"G722",)"
                        R"("pt":9,"addr":"127.0.0.3","port":5004}],"audio_ice":{"usr":"u","pwd":"p","candidate":[]}}})";
        std::string frames;
        size_t at = 0;
        while (at < messages.size()) {
            size_t end = messages.find('\n', at);
            if (end == std::string::npos) end = messages.size();
            std::string json = messages.substr(at, end - at);
            std::string frame(remoteFrameHeaderSize, '\0');
            PutBe32((byte*)&frame[0], (u32)json.size());
            frames += frame + json;
            at = end + 1;
        }
        rig.relay->Feed(frames);
    });
    rig.AwaitSent(script, "MediaCloseComplete", 1);
    rig.Stopping(script);
    EXPECT_TRUE(script.Run()) << "step " << script.StepsDone();
    rig.Finish();
#ifdef HUBLIO_LEAK_CHECK
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the descriptions handed to the closing media leaked";
#endif
}

// With no descriptor left, the media's sockets cannot be opened: the media reports its
// gathering once (without candidates) instead of retrying the same port for ever. A first media
// runs with descriptors, so that the sanitizers' checks of the same objects need none later.
TEST_F(RemoteLiveTest, MediaWithoutDescriptorsReportsOnce)
{
    rlimit old = {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    std::vector<int> taken;
    taken.reserve(1024);
    auto release = [&] {
        for (int fd : taken) close(fd);
        taken.clear();
        setrlimit(RLIMIT_NOFILE, &old);
    };
    bool reported = false;
    std::chrono::steady_clock::time_point exhausted;
    SocketScript script(mux, 60);
    rig.Send(script, kCreate);
    rig.Send(script, kInitialize);
    rig.AwaitSent(script, "MediaInitializeComplete", 1);
    rig.Send(script, kClose);
    rig.AwaitSent(script, "MediaCloseComplete", 1);
    rig.Send(script, kCreate);
    script.Then([&] {
        rlimit low = old;
        if (low.rlim_cur > 1024) low.rlim_cur = 1024;
        setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = dup(2)) >= 0;) taken.push_back(fd);
        exhausted = std::chrono::steady_clock::now();
    });
    rig.Send(script, kInitialize, 0);
    // Read without a call on the relay double: the sanitizers' check of such a call may need a
    // descriptor.
    const std::string* relayText = &rig.relay->sent;
    script.When(
        [&] {
            reported = relayText->find("MediaInitializeComplete") != std::string::npos;
            return reported || std::chrono::steady_clock::now() - exhausted > std::chrono::seconds(3);
        },
        release);
    rig.Wait(script, 100);
    size_t reports = 0;
    script.Then([&] { reports = rig.Count("MediaInitializeComplete"); });
    rig.Send(script, kClose);
    rig.AwaitSent(script, "MediaCloseComplete", 2);
    rig.Stopping(script);
    bool ran = script.Run();
    release();
    EXPECT_TRUE(reported) << "no MediaInitializeComplete without descriptors";
    EXPECT_EQ(reports, 2u);
    EXPECT_TRUE(ran) << "step " << script.StepsDone();
}

}  // namespace

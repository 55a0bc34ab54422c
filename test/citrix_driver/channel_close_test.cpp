// The client's close hand-shake and the end of a channel's loop, with no hublioPlugin to link to:
// the client's threads post while the loop runs, and the hand-shake ends only once the loop has
// run the last message posted.
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "citrix_driver/citrix_virtual_channel.h"
#include "remote_services/frame/remote_frame.h"
#include "sdk/common/wire/byte_writer.h"
#include "test/citrix_driver/channel_fixture.h"

namespace {

std::vector<byte> JsonFrame(const std::string& json)
{
    std::vector<byte> frame(remoteFrameHeaderSize + json.size());
    ByteWriter w(frame.data(), remoteFrameHeaderSize);
    RemoteFrameWriteHeader(&w, (u32)json.size(), REMOTE_FRAME_JSON);
    std::copy(json.begin(), json.end(), frame.begin() + remoteFrameHeaderSize);
    return frame;
}

using ChannelCloseTest = ChannelTest;

TEST_F(ChannelCloseTest, HandShakeWithoutALinkEndsOnceTheLoopRanEveryPostedMessage)
{
    auto* c = new CitrixVirtualChannel(3, (dir + "/citrix").c_str());
    c->CreateLoop();
    DriverChannels().push_back(c);
    std::thread loop([c] { c->RunIoMux(); });

    // The session keeps sending while the client closes the channel.
    const std::vector<byte> frame = JsonFrame("{\"mt\":\"x\"}");
    std::atomic<bool> sending(true);
    std::thread session([&] {
        for (int i = 0; i < 3000; i++) {
            c->ArrivalFromSession(frame.data(), frame.size());
            if (i % 500 == 0) c->Wake();
        }
        sending = false;
    });
    std::atomic<bool> closed(false);
    std::thread closer([&] {
        c->TerminateHublioPlugin();
        closed = true;
    });

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!closed && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    session.join();
    if (!closed) {
        // The loop and the waiting thread cannot be ended from here.
        closer.detach();
        loop.detach();
        FAIL() << "the close hand-shake did not end within 30 s";
    }
    closer.join();
    EXPECT_EQ(c->QueuedForSession(), 0) << "nothing is linked: nothing comes back for the session";

    // The loop ends by itself once its sockets are gone: Run returns.
    c->StopLoop();
    loop.join();
    delete c;
    EXPECT_EQ(DriverChannels().first, nullptr);
}

}  // namespace

// Video conferences through the running hublioPlugin as it starts by default, without a render
// view: a call peer's video is then received on the conference road (its channel decodes it, and
// every channel sends the session's camera beside another participant's picture). One in-session
// client runs the calls, each with an aiortc peer of its own that sends the camera pattern with
// counters of its own range, so that a mixed picture tells whose picture it carries.
// - Three calls: every peer sees every other participant's picture.
// - Five calls: the coders run out (eight transcoders in the program; from the second call on each
//   channel needs two); the call whose channel got none is told with its media's error event, and
//   its peer gets pictures once another call has ended.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "media/media_config.h"
#include "platform/camera_pattern/camera_pattern.h"
#include "test/client/ios/plugin/plugin_call_setup.h"
#include "test/interop/media/session/aiortc_peer.h"
#include "test/remote_services/call/call_harness.h"
#include "test/remote_services/call/call_run.h"
#include "test/remote_services/call/session_client.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int patienceMs = 60000;
// A picture that needs a key frame it never asked for in a way the peer answers can take this long.
constexpr double seeingPatienceSeconds = 30;
// The session's camera is 640x360 (its counters read well at that size), each peer's pictures
// 320x240.
constexpr int cameraWidth = 640, cameraHeight = 360;
constexpr int pictureWidth = 320, pictureHeight = 240;
// Peer n's counters run from n times this.
constexpr long counterRange = 10000;

double Since(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Peer n's pictures: the camera pattern with counters n * counterRange on, 100 of them in a loop.
bool WritePeerPictures(const std::string& path, int n)
{
    std::vector<byte> picture((size_t)(pictureWidth * pictureHeight * 3 / 2));
    byte* y = picture.data();
    byte* cb = y + pictureWidth * pictureHeight;
    byte* cr = cb + pictureWidth * pictureHeight / 4;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < 100 && out; i++) {
        CameraPatternDrawI420(y, pictureWidth, cb, cr, pictureWidth / 2, pictureWidth, pictureHeight,
                              (u32)(n * counterRange + i));
        out.write((const char*)picture.data(), (std::streamsize)picture.size());
    }
    return (bool)out;
}

// One picture a peer decoded: the counter of the session's camera on the left, and the peer whose
// picture is on the right of a mix (0: none read).
struct Seen {
    long camera = -1;
    int participant = 0;
    u32 width = 0, height = 0;
};

bool ReadRegion(const std::vector<byte>& rows, u32 pitch, u32 x, u32 y, u32 width, u32 height, u32* counter)
{
    return CameraPatternReadCounter(rows.data() + (size_t)y * pitch + x, (int)pitch, (int)width, (int)height, counter);
}

// Appends the pictures written to path since offset (whole ones only) to seen.
void ReadSeen(const std::string& path, std::streamoff* offset, std::vector<Seen>* seen)
{
    std::ifstream in(path, std::ios::binary);
    if (!in.seekg(*offset)) return;
    for (;;) {
        u32 head[3];
        if (!in.read((char*)head, sizeof(head))) break;
        const u32 width = head[0], height = head[1], pitch = head[2];
        std::vector<byte> rows((size_t)pitch * height);
        if (!width || !height || pitch < width || !in.read((char*)rows.data(), (std::streamsize)rows.size())) break;
        *offset += (std::streamoff)(sizeof(head) + rows.size());
        Seen s;
        s.width = width;
        s.height = height;
        u32 counter = 0;
        // A mix: the camera's picture, then the other's from that column on, centred in height (or
        // a grey half while no other picture came yet).
        if (width > (u32)cameraWidth && height == (u32)cameraHeight) {
            if (ReadRegion(rows, pitch, 0, 0, cameraWidth, cameraHeight, &counter)) s.camera = counter;
            const u32 top = (cameraHeight - pictureHeight) / 2;
            if (width == (u32)(cameraWidth + pictureWidth) &&
                ReadRegion(rows, pitch, cameraWidth, top, pictureWidth, pictureHeight, &counter))
                s.participant = (int)(counter / counterRange);
        } else if (ReadRegion(rows, pitch, 0, 0, width, height, &counter)) {
            s.camera = counter;
        }
        seen->push_back(s);
    }
}

// One call of the conference: its far peer and what that peer decodes.
struct Party {
    Party(int n, const PluginChild& plugin)
        : n(n), peer(std::make_unique<AiortcPeer>("127.0.0." + std::to_string(8 + n))),
          lumas(plugin.dir + "/lumas" + std::to_string(n)), pictures(plugin.dir + "/pictures" + std::to_string(n))
    {
    }
    // The pictures the peer decoded so far (every lumasEvery-th).
    const std::vector<Seen>& Pictures()
    {
        peer->Poll();
        ReadSeen(lumas, &read, &seen);
        return seen;
    }
    int n;
    std::unique_ptr<AiortcPeer> peer;
    std::string lumas, pictures;
    std::streamoff read = 0;
    std::vector<Seen> seen;
};

// The peers keep one decoded picture in this many: a mix comes for every other participant's
// picture, and each is large. With two others the mixes alternate between them, so the number is
// odd: an even one would keep only one participant's mixes.
constexpr int lumasEvery = 3;

class PluginVideoConference : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(plugin.Start(CallEnvironment(plugin, "127.0.0.8", false)));
        ASSERT_TRUE(plugin.WaitForSocket()) << plugin.Log();
        ASSERT_TRUE(link.Connect(plugin.socketPath, 30000));
    }
    void TearDown() override
    {
        for (auto& p : parties) {
            p->peer->Request(R"({"op": "close"})");
            AiortcEvent closed;
            p->peer->Wait("closed", &closed, 10000);
        }
    }

    // The session greeted, the first peer started, the cameras listed and the first one started.
    void StartSession(int calls)
    {
        for (int n = 1; n <= calls; n++) parties.push_back(std::make_unique<Party>(n, plugin));
        std::string why;
        ASSERT_TRUE(CallGreeted(&call, parties[0]->peer.get(), patienceMs, Step, &why)) << why;
        for (auto& p : parties) {
            p->peer->Request(R"({"op": "ready"})");
            AiortcEvent ready;
            ASSERT_TRUE(p->peer->Wait("ready", &ready)) << "peer " << p->n << " did not start";
            ASSERT_TRUE(WritePeerPictures(p->pictures, p->n));
        }
        call.callId = 1;
        call.StartVideo("127.0.0.1");
        ASSERT_TRUE(call.WaitFor("MediaIoQueryDevicesResult", patienceMs)) << "no camera list";
        std::vector<std::string> cameras = call.Cameras();
        ASSERT_FALSE(cameras.empty());
        call.StartCamera(cameras[0], cameraWidth, cameraHeight);
    }

    // Call n: its video media and channel, the negotiation with its peer, connected.
    void Connect(int n)
    {
        Party& p = *parties[(size_t)n - 1];
        Step("call " + std::to_string(n) + ": media, channel, negotiation");
        call.callId = n;
        if (n > 1) call.StartVideo("127.0.0.1");
        call.OpenVideoChannel(CODEC_VP8);
        ASSERT_TRUE(call.WaitForMedia("MediaInitializeComplete", 1, patienceMs)) << "call " << n;
        std::string why;
        ASSERT_TRUE(call.Negotiate(p.peer.get(), CODEC_VP8, &why, 1,
                                   R"(, "lumas": )" + AiortcPeer::Quote(p.lumas) + R"(, "lumasEvery": )" +
                                       std::to_string(lumasEvery) + R"(, "pictures": )" +
                                       AiortcPeer::Quote(p.pictures)))
            << "call " << n << ": " << why;
        ASSERT_TRUE(call.Connected(patienceMs, &why, 1)) << "call " << n << ": " << why << CallPeerStates(p.peer.get());
    }

    // Waits until the peer of call n decoded at least count pictures of the session's camera (of
    // those it keeps).
    bool SeesCamera(int n, size_t count, double seconds)
    {
        Party& p = *parties[(size_t)n - 1];
        for (auto end = Clock::now() + std::chrono::milliseconds((long)(seconds * 1000));;) {
            size_t camera = 0;
            for (const Seen& s : p.Pictures()) camera += s.camera >= 0 ? 1 : 0;
            if (camera >= count) return true;
            if (Clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // What the peer of call n decoded so far, for a failure.
    std::string Decoded(int n)
    {
        const std::vector<Seen>& seen = parties[(size_t)n - 1]->Pictures();
        size_t camera = 0, others = 0;
        std::string whose;
        for (const Seen& s : seen) {
            camera += s.camera >= 0 ? 1 : 0;
            others += s.participant ? 1 : 0;
            if (s.participant && whose.find(" " + std::to_string(s.participant) + " ") == std::string::npos)
                whose += " " + std::to_string(s.participant) + " ";
        }
        return "peer " + std::to_string(n) + " kept " + std::to_string(seen.size()) + " decoded pictures, " +
               std::to_string(camera) + " with the camera's counter, " + std::to_string(others) +
               " with a participant's (" + whose + ")" +
               (seen.empty() ? "" : ", the last " + std::to_string(seen.back().width) + "x" +
                                        std::to_string(seen.back().height)) +
               CallPeerStates(parties[(size_t)n - 1]->peer.get());
    }

    // The error events of call n's video media for want of a video coder.
    int CoderErrors(int n)
    {
        const std::string ids = R"("id":1,"callId":)" + std::to_string(n) + R"(,"event":)" +
                                std::to_string(CHANNEL_MEDIA_ERROR) + R"(,"kind":"video","code":)" +
                                std::to_string(MEDIA_ERROR_NO_VIDEO_CODER) + ",";
        int count = 0;
        for (int at = call.Find(ids); at >= 0; at = call.Find(ids, (size_t)at + 1)) count++;
        return count;
    }

    static void Step(const std::string& what) { printf("conference: %s\n", what.c_str()); }

    PluginChild plugin;
    SessionClient link;
    CallHarness call{&link};
    std::vector<std::unique_ptr<Party>> parties;
};

TEST_F(PluginVideoConference, EveryPeerSeesEveryOtherParticipant)
{
    const int calls = 3;
    ASSERT_NO_FATAL_FAILURE(StartSession(calls));
    // Formed: the last call connected. When each peer first showed each other participant.
    Clock::time_point formed;
    for (int n = 1; n <= calls; n++) {
        ASSERT_NO_FATAL_FAILURE(Connect(n));
        formed = Clock::now();
        if (n < calls) {
            ASSERT_TRUE(SeesCamera(n, 1, patienceMs / 1000.0)) << Decoded(n);
        }
    }
    std::vector<std::vector<double>> first(calls + 1, std::vector<double>(calls + 1, -1));
    auto missing = [&] {
        std::string m;
        for (int i = 1; i <= calls; i++)
            for (int j = 1; j <= calls; j++)
                if (i != j && first[i][j] < 0) m += " peer " + std::to_string(i) + " never saw " + std::to_string(j) + ";";
        return m;
    };
    do {
        for (int i = 1; i <= calls; i++) {
            for (const Seen& s : parties[(size_t)i - 1]->Pictures())
                if (s.participant >= 1 && s.participant <= calls && s.participant != i && first[i][s.participant] < 0)
                    first[i][s.participant] = Since(formed);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (!missing().empty() && Since(formed) < seeingPatienceSeconds);
    for (int i = 1; i <= calls; i++)
        for (int j = 1; j <= calls; j++)
            if (i != j && first[i][j] >= 0)
                printf("peer %d first saw participant %d %.1f s after the conference formed\n", i, j, first[i][j]);
    std::string decoded;
    for (int n = 1; n <= calls; n++) decoded += "; " + Decoded(n);
    EXPECT_EQ(missing(), "") << "within " << seeingPatienceSeconds << " s" << decoded;
    for (int n = 1; n <= calls; n++) EXPECT_EQ(CoderErrors(n), 0) << "call " << n;
}

TEST_F(PluginVideoConference, TheCallLeftWithoutCodersIsToldAndStartsWhenAnotherEnds)
{
    const int calls = 5;
    ASSERT_NO_FATAL_FAILURE(StartSession(calls));
    for (int n = 1; n <= calls; n++) {
        ASSERT_NO_FATAL_FAILURE(Connect(n));
        // Every coder of this call has asked for its slot before the next call comes (the fourth
        // call's encoder or decoder may be the one that waits): the encoder with the first camera
        // picture after the channel opened, the decoder with the first picture of the peer. That
        // the peer shows our pictures is the other test's concern (it may wait for a key frame).
        if (n < calls) SeesCamera(n, 1, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    }
    Step("waiting for call 5's error event");
    const std::string error = R"("id":1,"callId":5,"event":5,"kind":"video","code":)" +
                              std::to_string(MEDIA_ERROR_NO_VIDEO_CODER) + ",";
    EXPECT_TRUE(call.WaitFor(error, patienceMs)) << "call 5 was not told";
    for (int n = 1; n <= 3; n++) EXPECT_EQ(CoderErrors(n), 0) << "call " << n;
    printf("error events for want of a coder, calls 1 to 5:");
    for (int n = 1; n <= calls; n++) printf(" %d", CoderErrors(n));
    printf("\n");
    // Every picture the peer decoded counts here, not only those it keeps.
    parties[4]->peer->Request(R"({"op": "stats"})");
    AiortcEvent stats;
    ASSERT_TRUE(parties[4]->peer->Wait("stats", &stats)) << "peer 5 gave no statistics";
    printf("peer 5 decoded %s pictures before the first call ended\n", stats["video.frames"].c_str());
    EXPECT_EQ(stats["video.frames"], "0") << "peer 5 had pictures although its channel had no encoder";

    Step("hanging up call 1");
    call.callId = 1;
    call.HangUpVideo();
    ASSERT_TRUE(call.WaitForMedia("MediaCloseComplete", 1, patienceMs)) << "call 1 did not close";
    const Clock::time_point ended = Clock::now();
    ASSERT_TRUE(SeesCamera(5, 1, patienceMs / 1000.0)) << "after call 1 ended: " << Decoded(5);
    printf("peer 5 decoded its first picture of the camera %.1f s after call 1 closed\n", Since(ended));
    EXPECT_TRUE(SeesCamera(5, 10, patienceMs / 1000.0)) << "after call 1 ended: " << Decoded(5);
    printf("peer 5 kept 10 decoded pictures of the camera %.1f s after call 1 closed\n", Since(ended));
}

}  // namespace

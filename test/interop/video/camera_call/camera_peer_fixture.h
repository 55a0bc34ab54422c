#pragma once
// One of our media services, with its simulated built-in camera at 640x360, in a video call with
// aiortc or headless Chromium as the far end (through the test SDP translation), on 127.0.0.2
// and 127.0.0.3. The peer writes the luma planes of the pictures it decodes to a file, from
// which the test reads our camera's counters back.
#include <cstdio>

#include "test/interop/media/sdp/sdp_media_config.h"
#include "test/interop/media/session/aiortc_peer.h"
#include "test/interop/media/session/chromium_start.h"
#include "test/interop/video/camera_call/camera_call_fixture.h"

class CameraPeerCallTest : public CameraCallTest {
protected:
    void SetUp() override
    {
        CameraCallTest::SetUp();
        char dir[] = "/tmp/hublio-camera-peer-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
        lumas = folder + "/lumas";
    }
    void TearDown() override
    {
        peer.reset();
        remove(lumas.c_str());
        rmdir(folder.c_str());
        CameraCallTest::TearDown();
    }

    // The call of a with the peer: a's camera at 640x360, our offer from a's allocation, the
    // peer's answer as the connection's "ConnectChannel"; done once both browsers' streams are
    // connected. Without lumas the peer writes no luma planes.
    // With codec ("video/H264"), the peer answers that coder alone; with offerOnly (a coder), our
    // offer has that one alone.
    std::vector<CameraCallStep> SetUpPeerCall(bool lumas = true, const std::string& codec = "", int offerOnly = 0)
    {
        const std::string builtIn = SimulatedBuiltInCamera().uniqueID;
        std::vector<CameraCallStep> s;
        s.push_back({"the camera listed by the web client", [=, this] { return a.Listed(builtIn); }, [=, this] {
                         a.StartDevice(builtIn, 640, 360);
                         Allocate(a);
                     }});
        s.push_back({"the call connection allocated", [this] { return !a.Last("AllocChannelResult", "v1", "RemoteRtp").empty(); },
                     [this, lumas, codec, offerOnly] {
                         MediaConfig* local = ReadAllocated(a.Last("AllocChannelResult", "v1", "RemoteRtp"), MediaType::Video);
                         ASSERT_NE(local, nullptr);
                         for (Codec *k = local->codecs.first, *next; k && offerOnly; k = next) {
                             next = k->next;
                             if (k->coder != offerOnly) delete k;
                         }
                         peer->Request(R"({"op": "offered", "sdp": )" +
                                       AiortcPeer::Quote(MediaConfigToSdp(*local, SDP_SETUP_ACTPASS)) +
                                       (lumas ? R"(, "lumas": )" + AiortcPeer::Quote(this->lumas) : "") +
                                       (codec.empty() ? "" : R"(, "codec": )" + AiortcPeer::Quote(codec)) +
                                       (movingPicture ? R"(, "moving": true)" : "") + "}");
                         local->Destroy();
                         delete local;
                     }});
        s.push_back({"the peer's answer", [this] { return Seen("sdp"); }, [this] {
                         int setup = SDP_SETUP_NONE;
                         MediaConfig* remote = SdpToMediaConfig(Event("sdp")["sdp"], &setup);
                         ASSERT_NE(remote, nullptr);
                         EXPECT_TRUE(a.Send(ConnectRequest(*remote, setup, {"v1", "RemoteRtp", MediaType::Video})));
                         remote->Destroy();
                         delete remote;
                     }, 90});
        s.push_back(AllConnected());
        return s;
    }
    // Decoded by the peer so far.
    std::vector<ViewedPicture> PeerPictures() { return ReadLumas(lumas); }

    void OnTick() override
    {
        if (peer) peer->Poll();
    }
    bool Seen(const std::string& ev) { return !Event(ev).empty(); }
    // The first event ev of the peer, empty when none came.
    AiortcEvent Event(const std::string& ev)
    {
        for (AiortcEvent& e : peer->seen)
            if (e["ev"] == ev) return e;
        return {};
    }
    std::string MoreTrace() override
    {
        std::string t = "peer:";
        if (peer)
            for (AiortcEvent& e : peer->seen) t += " [" + e["ev"] + (e.count("what") ? " " + e["what"] : "") + "]";
        return t + " decoded " + ViewedRunOf(PeerPictures(), 0).Text();
    }

    // The peer's pictures (at the size it writes them) carry our counters in order; ours show
    // the peer's picture (of that size; 0: any, the peer may adapt it).
    void Check(int theirWidth, int theirHeight, int peerWidth, int peerHeight)
    {
        ViewedRun theirs = ViewedRunOf(PeerPictures(), 0, (size_t)-1, CameraFrameMs(SimulatedBuiltInCamera().uniqueID));
        EXPECT_GE(theirs.count, 40u) << theirs.Text();
        EXPECT_TRUE(theirs.inOrder) << theirs.Text();
        EXPECT_EQ(theirs.unreadable, 0) << theirs.Text();
        EXPECT_LE(theirs.longestFrozenMs, 1000) << theirs.Text();
        EXPECT_EQ(theirs.width, theirWidth);
        EXPECT_EQ(theirs.height, theirHeight);
        ViewedRun ours = ViewedRunOf(a.remoteView->pictures, 0);
        EXPECT_GE(ours.count, 20u) << ours.Text();
        if (peerWidth) {
            EXPECT_EQ(ours.width, peerWidth) << ours.Text();
            EXPECT_EQ(ours.height, peerHeight) << ours.Text();
        }
        EXPECT_GT(ours.width, 0) << ours.Text();
        printf("the peer decoded %s; our browser's view of the peer: %s\n", theirs.Text().c_str(), ours.Text().c_str());
    }

    std::unique_ptr<AiortcPeer> peer;
    std::string folder, lumas;
    bool movingPicture = false;  // aiortc sends moving stripes at 640x360 instead of its grey 320x240
};


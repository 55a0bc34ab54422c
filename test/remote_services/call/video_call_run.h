#pragma once
// A whole video call against a hublioPlugin that runs on its own, waiting as it goes: the
// session's arrival, the camera list, a camera started with its local encoder at the call's size
// and the video channel of the call's video media, the negotiation with the far peer (aiortc, or
// Chromium behind the same requests), connected; the peer's decoded pictures carry the simulated
// camera's frame counters in order without a frozen stretch; the peer's pictures decoded into
// hublioPlugin's render view; the camera switched; the camera stopped (the pictures stop); coded
// pictures of the in-session side's own (counters from rawCounterBase) sent as raw frames reach
// the peer (in a VP8 call); the hang-up and the media's close.
#include <functional>
#include <string>

#include "media/media_names.h"
#include "sdk/common/base/types.h"

class AiortcPeer;
class CallHarness;

struct VideoCallPlan {
    std::string exclude = "127.0.0.1";  // interfaces the call's media leaves alone
    // The file the peer writes the luma planes of its decoded pictures to (a request member the
    // peer scripts take).
    std::string lumas;
    // hublioPlugin's render view (its HUBLIO_VIDEO_VIEW), where the peer's pictures it decodes are
    // shown; empty: not checked.
    std::string view;
    // Where the peer's video comes from: the camera pattern's pictures, 320x240, written to this
    // file for the peer to send (aiortc's "pictures"), whose counters the view must show in
    // order; empty: the peer's own video, whose pictures in the view are only counted.
    std::string peerPictures;
    int patienceMs = 60000;  // per step
    int coder = CODEC_VP8;
    int width = 640, height = 360;
    int pictures = 60;  // decoded by the peer, per stretch checked
    // Once the camera's pictures reach the peer, before the switch (a benchmark measures here).
    std::function<void()> established;
    std::function<void(const std::string&)> progress;
};

// The counters the in-session side's own pictures carry.
constexpr u32 videoCallRawCounterBase = 40000;

struct VideoCallOutcome {
    std::string failure;      // empty when the call did all
    double setupSeconds = 0;  // from "CreateMedia" (the peer started) to "MediaConnectResult"
    // From the video channel's "Open" to the first of the camera's pictures decoded by the peer.
    double firstPictureSeconds = 0;
    std::string seen;  // what the peer decoded, stretch by stretch
};

VideoCallOutcome RunVideoCall(CallHarness* call, AiortcPeer* peer, const VideoCallPlan& plan);

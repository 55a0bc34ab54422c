#pragma once
// Video calls in a row against one running hublioPlugin, as a user makes them: each a new video
// media and channel of the call (VP8 and H.264 in turn), the camera started before the channel in
// some and after it in others, then stopped and the call hung up. The peer (aiortc or Chromium)
// takes a fresh connection for each; what it decodes of the camera's counters is judged per call.
#include <functional>
#include <string>
#include <vector>

class AiortcPeer;
class CallHarness;

struct VideoCallsPlan {
    std::string dir;  // the peer's decoded pictures go to files here
    std::string exclude = "127.0.0.1";
    int calls = 4;
    int patienceMs = 60000;  // per step
    int watchMs = 3000;      // pictures judged from the first on
    std::string peerOptions;  // members added to the peer's "offered" request (", \"loss\": 0.03")
    // Pictures damaged by loss may not read, or read wrong: only those that continue the sequence
    // are judged, and freezes only reported (a lost key frame waits for the next request).
    bool lossy = false;
    // Runs once the first picture came, before the rest of the watch (call n from 0).
    std::function<void(AiortcPeer* peer, int n)> watch;
    std::function<void(const std::string&)> progress;
};

struct VideoCallsOutcome {
    struct Call {
        int coder = 0;
        bool cameraFirst = false;
        // From "MediaConnectResult" to the peer's first picture; negative when none came.
        double firstPictureSeconds = -1;
        std::string seen;     // the pictures of the watch
        long longestFrozenMs = -1;  // of the camera's time in the watch; negative without pictures
        std::string failure;  // empty when the call showed its pictures in order without a freeze
    };
    std::vector<Call> calls;
    std::string failure;  // a step that did not happen (the calls before it are in calls)
};

// Call n is VP8 when n is even, H.264 when odd; the camera starts before the channel in calls
// 0, 3, 4, 7, 8, ... (each coder both ways within four calls).
VideoCallsOutcome RunVideoCallsInARow(CallHarness* call, AiortcPeer* peer, const VideoCallsPlan& plan);

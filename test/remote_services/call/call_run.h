#pragma once
// A whole audio call against a hublioPlugin that runs on its own (a child process, or the one
// `scripts/run` started), waiting as it goes: the session's arrival, the call started, the
// negotiation with aiortc, connected, audio both ways, the hang-up and the media's close.
#include <functional>
#include <string>

#include "media/media_names.h"

class AiortcPeer;
class CallHarness;

struct CallPlan {
    std::string exclude = "127.0.0.1";  // interfaces the call's media leaves alone
    // The file of raw 16-bit samples at 48 kHz where hublioPlugin's simulated speaker records
    // (HUBLIO_AUDIO_SPEAKER); empty: what it plays is not checked.
    std::string speakerFile;
    int patienceMs = 60000;  // per step: the first waits for Python to import aiortc
    int coder = CODEC_G711U;  // the call's codec
    // Once the audio flows both ways, before the hang-up (a benchmark measures here).
    std::function<void()> established;
    // Each step as it passes, and the step the call waits for next ("waiting for ...").
    std::function<void(const std::string&)> progress;
};

struct CallOutcome {
    std::string failure;  // empty when the call did all
    double setupSeconds = 0;  // from "CreateMedia" (aiortc started and answering) to "MediaConnectResult"
    std::string heard;        // what aiortc reported of the audio it received
    double speakerToneShare = 0;  // of the last second hublioPlugin's speaker played
};

// The codec of a name a call takes: pcmu (the default), pcma, g722, g729, opus; 0 for another.
int CallCoder(const std::string& name);

// The call carries hublioPlugin's microphone to aiortc and aiortc's tone to the speaker.
CallOutcome RunCall(CallHarness* call, AiortcPeer* aiortc, const CallPlan& plan);

// The first steps of every call: the session announced and greeted twice by hublioPlugin, and
// the far peer started (its start-up is no part of a call's set-up). Each step is told to step;
// false with the reason in failure.
bool CallGreeted(CallHarness* call, AiortcPeer* aiortc, int ms, const std::function<void(const std::string&)>& step,
                 std::string* failure);
// What the far peer said of its connection so far, for a call that failed.
std::string CallPeerStates(AiortcPeer* aiortc);

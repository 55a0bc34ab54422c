#pragma once
// An audio and video call together against a hublioPlugin that runs on its own with sync marks
// (HUBLIO_AV_MARKS=AvMarksSetting()): its cameras flash and its microphones sound a burst of the
// tone at each mark. The session's arrival, the audio channel and the video channel (a camera
// started with its local encoder) of one call, each media negotiated with its own aiortc, both
// connected; then each aiortc notes when every audio frame and picture came out of its receiver
// (their "marks" files), and the lip-sync is read from them: for each flash the burst nearest to
// it, the offset the flash's arrival minus the burst's. The hang-up and both media closed.
#include <functional>
#include <string>
#include <vector>

#include "media/media_names.h"

class AiortcPeer;
class CallHarness;

// The marks: every second of the steady clock, a mark of 200 ms (six pictures, ten 20 ms
// packets), far enough apart that no flash is paired with the wrong burst.
constexpr int avMarkPeriodMs = 1000, avMarkLengthMs = 200;
// A flash is white (235) over the top quarter of the picture; the pattern there averages about
// 120.
constexpr double avFlashLuma = 180;
std::string AvMarksSetting();

struct AvCallPlan {
    std::string exclude = "127.0.0.1";  // interfaces the call's media leaves alone
    std::string audioMarks, videoMarks;  // the files the two peers write their frames' times to
    std::string audioPlain, videoPlain;  // when set, the peers' captures of the RTP and RTCP they get
    int patienceMs = 60000;              // per step
    int coder = CODEC_G711U;             // the audio channel's
    int videoCoder = CODEC_VP8;
    int width = 640, height = 360;
    int marks = 8;  // flashes paired with bursts before the hang-up
    // Once both media flow, before the marks are counted (a benchmark measures here).
    std::function<void()> established;
    std::function<void(const std::string&)> progress;
};

struct AvCallOutcome {
    std::string failure;  // empty when the call did all
    double setupSeconds = 0;  // from the first "CreateMedia" to both media connected
    // Per mark paired, seconds: the flash's arrival at the peer minus the burst's (positive: the
    // picture late), and each one's arrival after the mark's start.
    std::vector<double> offsets, audioLatencies, videoLatencies;
    std::string Text() const;  // the figures for a report
};

AvCallOutcome RunAvCall(CallHarness* call, AiortcPeer* audioPeer, AiortcPeer* videoPeer, const AvCallPlan& plan);

// The middle value (the mean of the two middle ones for an even count); 0 for none.
double Median(std::vector<double> values);

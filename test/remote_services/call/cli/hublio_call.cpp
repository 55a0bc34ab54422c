// hublio_call: one audio call against a hublioPlugin that runs already (scripts/run), with aiortc
// as the far peer: this program plays the in-session client on the plug-in's "citrix" socket,
// starts aiortc (Debian's python3-aiortc) on a loopback address, and reports the call's set-up
// time, what aiortc heard of the plug-in's microphone and, when the plug-in's speaker records
// into a file, whether aiortc's tone was heard there. With --video the call is a video call: a
// simulated camera of the plug-in to aiortc, whose decoded pictures must carry the camera's
// counters (see video_call_run.h). With --driver the frames go through the relay driver, loaded
// as the remote-desktop client loads it. Exit status 0 when the call did all, 1 when it failed or
// could not start (the cause on standard error), 2 for arguments it does not take.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/documents/documents_dir.h"
#include "platform/launcher/launcher.h"
#include "test/citrix_driver/driver_link.h"
#include "test/interop/media/session/aiortc_peer.h"
#include "test/remote_services/call/call_harness.h"
#include "test/remote_services/call/call_run.h"
#include "test/remote_services/call/call_tone.h"
#include "test/remote_services/call/cli/plugin_checks.h"
#include "test/remote_services/call/session_client.h"
#include "test/remote_services/call/video_call_run.h"

namespace {

int Usage(const char* program, FILE* to = stderr, int status = 2)
{
    fprintf(to,
            "usage: %s [--socket <path> | --driver] [--peer <address>] [--speaker <file>] [--seconds <n>]\n"
            "          [--codec <name>] [--video]\n"
            "       %s --write-tone <file>\n"
            "  --socket      hublioPlugin's socket (default: the Documents folder's \"citrix\", found as\n"
            "                hublioPlugin finds it: $HUBLIO_DOCUMENTS, else under $HOME)\n"
            "  --driver      through the relay driver hublioHdxDriver, loaded as the remote-desktop\n"
            "                client loads it; it finds hublioPlugin as hublioPlugin finds its folder\n"
            "                and among the running applications (HUBLIO_RUNNING_APPS)\n"
            "  --peer        aiortc's loopback address (default 127.0.0.3)\n"
            "  --speaker     the file hublioPlugin's speaker records into (its HUBLIO_AUDIO_SPEAKER):\n"
            "                aiortc's tone must be heard there\n"
            "  --seconds     how long the call stays up once the audio flows (default 2)\n"
            "  --codec       the call's codec: pcmu (G.711 mu-law, the default), pcma (G.711 A-law),\n"
            "                g722 (G.722; aiortc through ffmpeg), g729 (G.729; aiortc through bcg729),\n"
            "                opus (Opus at 16 kHz)\n"
            "  --video       a video call instead: a camera of hublioPlugin to aiortc (VP8), switched,\n"
            "                stopped, then pictures of this program's own as raw frames\n"
            "  --write-tone  writes one second of the 1 kHz test tone for HUBLIO_AUDIO_MICROPHONE\n"
            "exit status: 0 the call did all, 1 it failed or could not start (the cause on standard error),\n"
            "2 wrong arguments\n",
            program, program);
    return status;
}

// The longest stay in a call that --seconds takes: a day.
constexpr double longestStay = 86400;

// A number of seconds above 0, the whole text read.
bool ParseSeconds(const char* text, double* seconds)
{
    char* end = nullptr;
    errno = 0;
    double v = strtod(text, &end);
    if (errno || end == text || *end || !std::isfinite(v) || v <= 0 || v > longestStay) return false;
    *seconds = v;
    return true;
}

// Stays in the call for seconds, ending early when hublioPlugin goes.
void Stay(CallHarness* call, double seconds, const char* what)
{
    printf("%s; staying %.1f s\n", what, seconds);
    fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end && call->Gone().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Ends aiortc's side of the call and waits until it has.
void CloseAiortc(AiortcPeer* aiortc)
{
    aiortc->Request(R"({"op": "close"})");
    AiortcEvent closed;
    aiortc->Wait("closed", &closed, 10000);
}

// The video call instead of the audio one, with the same address, steps and stay.
int VideoCall(CallHarness* call, AiortcPeer* aiortc, const CallPlan& audio, double seconds, FakeClientHost* host)
{
    VideoCallPlan plan;
    plan.exclude = audio.exclude;
    plan.progress = audio.progress;
    plan.established = [call, seconds] { Stay(call, seconds, "camera pictures reach aiortc; before the switch"); };
    char dir[] = "/tmp/hublio-call-XXXXXX";
    if (!mkdtemp(dir)) {
        fprintf(stderr, "hublio_call: no folder for aiortc's pictures: %s\n", strerror(errno));
        return 1;
    }
    plan.lumas = std::string(dir) + "/lumas";
    VideoCallOutcome outcome = RunVideoCall(call, aiortc, plan);
    CloseAiortc(aiortc);
    if (host) host->Close();
    remove(plan.lumas.c_str());
    rmdir(dir);
    printf("set-up (CreateMedia to connected): %.3f s; first picture at aiortc %.3f s after the channel opened\n%s\n",
           outcome.setupSeconds, outcome.firstPictureSeconds, outcome.seen.c_str());
    if (!outcome.failure.empty()) {
        fprintf(stderr, "hublio_call: call failed: %s\n", outcome.failure.c_str());
        return 1;
    }
    printf("call done\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // A link or a peer that went away is a failed write, never a silent end.
    signal(SIGPIPE, SIG_IGN);
    std::string socketPath = DocumentsDirectory() + "/citrix", peer = "127.0.0.3";
    CallPlan plan;
    double seconds = 2;
    bool viaDriver = false, video = false;
    for (int i = 1; i < argc; i++) {
        std::string option = argv[i];
        if (option == "--help") return Usage(argv[0], stdout, 0);
        if (option == "--driver") {
            viaDriver = true;
            continue;
        }
        if (option == "--video") {
            video = true;
            continue;
        }
        static const char* const withValue[] = {"--socket", "--peer", "--speaker", "--seconds", "--codec", "--write-tone"};
        if (std::find(std::begin(withValue), std::end(withValue), option) == std::end(withValue)) {
            fprintf(stderr, "%s: unknown argument \"%s\"\n", argv[0], option.c_str());
            return Usage(argv[0]);
        }
        if (i + 1 >= argc) {
            fprintf(stderr, "%s: %s needs a value\n", argv[0], option.c_str());
            return Usage(argv[0]);
        }
        const char* value = argv[++i];
        if (option == "--socket") socketPath = value;
        else if (option == "--peer") peer = value;
        else if (option == "--speaker") plan.speakerFile = value;
        else if (option == "--seconds") {
            if (!ParseSeconds(value, &seconds)) {
                fprintf(stderr, "%s: --seconds takes a number of seconds above 0 and up to %.0f, not \"%s\"\n", argv[0],
                        longestStay, value);
                return 2;
            }
        }
        else if (option == "--codec") {
            plan.coder = CallCoder(value);
            if (!plan.coder) {
                fprintf(stderr, "%s: no call with codec \"%s\": pcmu, pcma, g722, g729 or opus\n", argv[0], value);
                return 2;
            }
        }
        else {
            if (!WritePcm16File(value, ToneSamples(48000, 48000, 0.25))) {
                fprintf(stderr, "%s: cannot write the tone to %s: %s\n", argv[0], value, strerror(errno));
                return 1;
            }
            return 0;
        }
    }
    plan.exclude = "127.0.0.1," + peer;
    // Every step as it passes: a call that stalls shows where.
    const auto begin = std::chrono::steady_clock::now();
    plan.progress = [begin](const std::string& what) {
        printf("%7.3f s  %s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(),
               what.c_str());
        fflush(stdout);
    };

    // A call that cannot work is refused now, with its cause, rather than after its steps' waits.
    SessionClient socketLink;
    std::unique_ptr<FakeClientHost> host;
    std::optional<DriverLink> driverLink;
    ICallLink* link = &socketLink;
    if (viaDriver) {
        if (!LauncherIsApplicationRunning(BundleIdentifier().c_str())) {
            fprintf(stderr,
                    "%s: no hublioPlugin among the running applications, where the relay driver looks for it: start "
                    "it (scripts/run) with the same HOME or HUBLIO_DOCUMENTS, HUBLIO_RUNNING_APPS and TMPDIR as "
                    "hublio_call\n",
                    argv[0]);
            return 1;
        }
        const std::string owner = SocketOwnerProblem(socketPath);
        if (!owner.empty()) {
            fprintf(stderr, "%s: %s\n", argv[0], owner.c_str());
            return 1;
        }
        host = std::make_unique<FakeClientHost>();
        if (!host->Loaded() || host->Open() != 0) {
            fprintf(stderr, "%s: cannot load and open the relay driver %s\n", argv[0], HUBLIO_DRIVER_SO);
            return 1;
        }
        driverLink.emplace(host.get());
        link = &*driverLink;
        printf("relay driver %s open; starting aiortc on %s\n", HUBLIO_DRIVER_SO, peer.c_str());
    } else {
        const std::string owner = SocketOwnerProblem(socketPath);
        if (!owner.empty()) {
            fprintf(stderr, "%s: %s\n", argv[0], owner.c_str());
            return 1;
        }
        if (!socketLink.Connect(socketPath)) {
            fprintf(stderr, "%s: cannot connect to %s: %s (is hublioPlugin running? scripts/run)\n", argv[0],
                    socketPath.c_str(), strerror(errno));
            return 1;
        }
        const std::string settings = PluginSettingsProblem(SocketPeerProcess(socketLink.fd), !video, plan.speakerFile);
        if (!settings.empty()) {
            fprintf(stderr, "%s: %s\n", argv[0], settings.c_str());
            return 1;
        }
        printf("connected to %s; starting aiortc on %s\n", socketPath.c_str(), peer.c_str());
    }
    fflush(stdout);
    AiortcPeer aiortc(peer);
    CallHarness call(link);
    if (video) return VideoCall(&call, &aiortc, plan, seconds, host.get());
    plan.established = [&call, seconds] { Stay(&call, seconds, "in the call"); };
    CallOutcome outcome = RunCall(&call, &aiortc, plan);
    CloseAiortc(&aiortc);

    if (host) host->Close();
    printf("set-up (CreateMedia to connected): %.3f s\n%s\n", outcome.setupSeconds, outcome.heard.c_str());
    if (!plan.speakerFile.empty()) printf("hublioPlugin's speaker: tone share %.2f\n", outcome.speakerToneShare);
    if (!outcome.failure.empty()) {
        fprintf(stderr, "%s: call failed: %s\n", argv[0], outcome.failure.c_str());
        return 1;
    }
    printf("call done\n");
    return 0;
}

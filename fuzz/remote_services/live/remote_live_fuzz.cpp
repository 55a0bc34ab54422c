// The in-session client's messages, one per line, against the application's executors over real
// media sessions, the real audio, video and ringer services (see remote_live_rig.h), in a
// network namespace of the process's own where only the loopback exists. Between messages the
// loop runs for a moment; a line "!w<d>" lets it run d * 20 ms more. Whatever arrives: no crash,
// every reply is one whole JSON object of a "U" interface, and once the relay is gone every
// executor goes and the device services close (no channel left open).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/remote_services/fuzz_script.h"
#include "fuzz/remote_services/live/private_network.h"
#include "fuzz/remote_services/rig_replies.h"
#include "sdk/common/loop/iomux.h"
#include "test/remote_services/live/remote_live_rig.h"

namespace {

bool isolated = false;

void Isolate()
{
    static bool tried = false;
    if (tried) return;
    tried = true;
    isolated = EnterPrivateNetwork();
    // A FIFO and a huge (sparse) file, for the ringtone names of the corpus.
    mkfifo("/tmp/hublio-live-fuzz.fifo", 0600);
    if (FILE* f = fopen("/tmp/hublio-live-fuzz-huge.wav", "a")) {
        if (ftruncate(fileno(f), 300L * 1024 * 1024) != 0) perror("huge tone file");
        fclose(f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Isolate();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Isolate();
    if (!isolated) return 0;
    IoMux* mux = IoMux::Create(false, 0, false);
    {
        RemoteLiveRig rig;
        rig.StartLive(mux, IVideoIo::Create(mux, &rig.log, &rig.settings));
        if (!rig.relay) __builtin_trap();
        SocketScript script(mux, 60);
        unsigned lines = 0;
        RunFuzzScript(
            data, size,
            [&](char what, const std::string& rest) {
                if (what == 'w' && !rest.empty() && rest[0] >= '0' && rest[0] <= '9')
                    rig.Wait(script, 20u * (unsigned)(rest[0] - '0'));
            },
            [&](const std::string& line) {
                // A bounded run per input.
                if (++lines <= 64) rig.Send(script, line, 2);
            },
            [&] { script.Then([&rig] { CheckReplies(&rig); }); });
        rig.Stopping(script);
        if (!script.Run()) {
            fprintf(stderr, "the stop did not complete (step %zu)\n", script.StepsDone());
            __builtin_trap();
        }
        rig.Finish();
    }
    delete mux;
    return 0;
}

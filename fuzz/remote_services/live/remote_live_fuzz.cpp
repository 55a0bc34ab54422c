// The in-session client's messages, one per line, against the application's executors over real
// media sessions, the real audio, video and ringer services (see remote_live_rig.h), in a
// network namespace of the process's own where only the loopback exists. Between messages the
// loop runs for a moment; a line "!w<d>" lets it run d * 20 ms more. "@run@" in a message names
// the run's own folder, which holds a FIFO "tone.fifo" and a huge file "huge.wav" for ringtones.
// Whatever arrives: no crash,
// every reply is one whole JSON object of a "U" interface, and once the relay is gone every
// executor goes and the device services close (no channel left open).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/remote_services/fuzz_script.h"
#include "fuzz/remote_services/live/private_network.h"
#include "fuzz/remote_services/rig_replies.h"
#include "sdk/common/loop/iomux.h"
#include "test/remote_services/live/remote_live_rig.h"

namespace {

bool isolated = false;
// Of this run alone, so that runs in other checkouts keep apart.
std::string folder;

std::string InFolder(const char* name)
{
    return folder + "/" + name;
}

void RemoveFolder()
{
    unlink(InFolder("tone.fifo").c_str());
    unlink(InFolder("huge.wav").c_str());
    rmdir(folder.c_str());
}

void Isolate()
{
    static bool tried = false;
    if (tried) return;
    tried = true;
    isolated = EnterPrivateNetwork();
    char dir[] = "/tmp/hublio-live-fuzz-XXXXXX";
    if (!mkdtemp(dir)) {
        perror("run folder");
        isolated = false;
        return;
    }
    folder = dir;
    atexit(RemoveFolder);
    mkfifo(InFolder("tone.fifo").c_str(), 0600);
    // Sparse: huge to whoever reads its size, nothing on the disk.
    if (FILE* f = fopen(InFolder("huge.wav").c_str(), "w")) {
        if (ftruncate(fileno(f), 300L * 1024 * 1024) != 0) perror("huge tone file");
        fclose(f);
    }
}

// The message with "@run@" replaced by the run's folder.
std::string Resolved(std::string line)
{
    static const std::string mark = "@run@";
    for (size_t at = line.find(mark); at != std::string::npos; at = line.find(mark, at + folder.size()))
        line.replace(at, mark.size(), folder);
    return line;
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
        rig.StartLive(mux, AppClientMediaParts().CreateVideoIo(mux, &rig.log, &rig.settings));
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
                if (++lines <= 64) rig.Send(script, Resolved(line), 2);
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

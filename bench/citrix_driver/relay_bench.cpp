// The relay against a direct connection: the same echoing double of hublioPlugin answers a
// session that reaches it through the driver (fed in pieces of the maximum data size, written back
// in chunks by the poll) and a client connected straight to its socket. 64 KB binary frames for
// throughput, 100-byte frames for the time per round trip; the difference is what the relay adds.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "test/citrix_driver/fake_client_host.h"
#include "test/test_paths.h"

extern char** environ;

namespace {

std::vector<byte> BinaryFrame(size_t body)
{
    std::vector<byte> f(5 + body);
    f[0] = (byte)(body >> 24);
    f[1] = (byte)(body >> 16);
    f[2] = (byte)(body >> 8);
    f[3] = (byte)body;
    f[4] = 1;
    for (size_t i = 5; i < f.size(); i++) f[i] = (byte)i;
    return f;
}

// One echoing double in a folder of its own, listening.
struct Peer {
    explicit Peer(const char* name)
    {
        char tmpl[] = "/tmp/hublio-relay-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        socketPath = dir + "/citrix";
        std::string script = std::string(HublioSourceDir()) + "/test/citrix_driver/plugin_peer.py";
        std::string pidFile = dir + "/" + name, log = dir + "/peer.log";
        char* argv[] = {(char*)"/usr/bin/python3", (char*)script.c_str(), (char*)socketPath.c_str(),
                        (char*)pidFile.c_str(), (char*)log.c_str(), nullptr};
        posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ);
        for (int i = 0; i < 500 && access(socketPath.c_str(), F_OK) != 0; i++) usleep(10000);
    }
    ~Peer()
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::string cmd = "rm -rf '" + dir + "'";
        if (system(cmd.c_str()) != 0) abort();
    }
    std::string dir, socketPath;
    pid_t pid = -1;
};

bool ReadAll(int fd, byte* p, size_t n)
{
    while (n) {
        ssize_t r = read(fd, p, n);
        if (r <= 0) return false;
        p += r;
        n -= (size_t)r;
    }
    return true;
}

void Direct(benchmark::State& state)
{
    Peer peer("org.hublio.benchdirect");
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a = {};
    a.sun_family = AF_UNIX;
    strncpy(a.sun_path, peer.socketPath.c_str(), sizeof(a.sun_path) - 1);
    if (connect(fd, (sockaddr*)&a, sizeof(a)) != 0) {
        state.SkipWithError("no connection to the double");
        return;
    }
    std::vector<byte> frame = BinaryFrame((size_t)state.range(0)), back(frame.size());
    for (auto _ : state) {
        if (write(fd, frame.data(), frame.size()) != (ssize_t)frame.size() || !ReadAll(fd, back.data(), back.size())) {
            state.SkipWithError("echo lost");
            break;
        }
    }
    close(fd);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)frame.size());
}

void Relay(benchmark::State& state)
{
    Peer peer("org.hublio.benchrelay");
    setenv("HUBLIO_DOCUMENTS", peer.dir.c_str(), 1);
    setenv("HUBLIO_RUNNING_APPS", peer.dir.c_str(), 1);
    setenv("HUBLIO_BUNDLE_ID", "org.hublio.benchrelay", 1);
    FakeClientHost host;
    if (!host.Loaded() || host.Open() != 0) {
        state.SkipWithError("driver not loaded");
        return;
    }
    std::vector<byte> announce = {0, 0, 0, 22, 0};
    const char text[] = "hublioServerConnected";
    announce.insert(announce.end(), text, text + sizeof(text));
    host.Feed(announce);
    if (!host.WaitFrameWith("hublioDllConnected")) state.SkipWithError("no link");
    std::vector<byte> frame = BinaryFrame((size_t)state.range(0)), back;
    for (auto _ : state) {
        for (size_t at = 0; at < frame.size(); at += FakeClientHost::maxWriteSize - 1) {
            size_t n = std::min(frame.size() - at, (size_t)FakeClientHost::maxWriteSize - 1);
            host.Feed(std::vector<byte>(frame.begin() + at, frame.begin() + at + n));
        }
        do {
            if (!host.NextFrame(&back)) {
                state.SkipWithError("echo lost");
                break;
            }
        } while (back.size() != frame.size());
    }
    host.Close();
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)frame.size());
}

}  // namespace

BENCHMARK(Direct)->Arg(100)->Arg(65536)->UseRealTime();
BENCHMARK(Relay)->Arg(100)->Arg(65536)->UseRealTime();

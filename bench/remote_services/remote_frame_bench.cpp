// The remote-services link against the least one could do over the same socket:
// - the frame reader cutting 64 KB binary frames out of a Unix-domain stream, against plain
//   read() of the same bytes into a buffer of the same size;
// - the ping of the relay ("TimerOnTimeout") answered by a Citrix instance on its event loop,
//   against a minimal C server that reads the same frame and writes the same 5 bytes.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/documents/documents_dir.h"
#include "remote_services/remote_frame.h"
#include "remote_services/remote_frame_reader.h"
#include "remote_services/remote_services.h"
#include "remote_services/remote_services_service.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/socket/udsocket_provider.h"

namespace {

constexpr size_t payload = 65536 - 17;     // frames of 64 KB, header included
constexpr size_t frameSize = 65536;
constexpr int framesPerRun = 2048;         // 128 MB per iteration

std::vector<byte> Frames()
{
    std::vector<byte> one(frameSize, 0x5A);
    u32 len = (u32)(frameSize - 5);
    one[0] = (byte)(len >> 24);
    one[1] = (byte)(len >> 16);
    one[2] = (byte)(len >> 8);
    one[3] = (byte)len;
    one[4] = REMOTE_FRAME_BINARY;
    std::vector<byte> all;
    for (int i = 0; i < 16; i++) all.insert(all.end(), one.begin(), one.end());
    return all;
}

// Writes framesPerRun frames into fd from another thread.
std::thread Writer(int fd)
{
    return std::thread([fd] {
        static const std::vector<byte> chunk = Frames();
        for (int i = 0; i < framesPerRun / 16; i++) {
            size_t at = 0;
            while (at < chunk.size()) {
                ssize_t n = write(fd, chunk.data() + at, chunk.size() - at);
                if (n <= 0) return;
                at += (size_t)n;
            }
        }
    });
}

struct Counter : URemoteFrameReader {
    void RemoteFrameReceived(u8 type, byte* frame, size_t size) override
    {
        frames++;
        bytes += size;
    }
    long frames = 0;
    size_t bytes = 0;
};

void FrameReaderOurs(benchmark::State& state)
{
    int sv[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    for (auto _ : state) {
        std::thread w = Writer(sv[0]);
        RemoteFrameReader reader;
        Counter counter;
        while (counter.frames < framesPerRun) {
            ssize_t n = read(sv[1], reader.Free(), reader.FreeSize());
            if (n <= 0 || !reader.Received((size_t)n, &counter)) abort();
        }
        w.join();
    }
    state.SetBytesProcessed(state.iterations() * framesPerRun * (int64_t)frameSize);
    close(sv[0]);
    close(sv[1]);
}
BENCHMARK(FrameReaderOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

void FrameReaderPlainRead(benchmark::State& state)
{
    int sv[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    std::vector<byte> buf(frameSize);
    for (auto _ : state) {
        std::thread w = Writer(sv[0]);
        size_t total = 0;
        while (total < framesPerRun * frameSize) {
            ssize_t n = read(sv[1], buf.data(), buf.size());
            if (n <= 0) abort();
            total += (size_t)n;
        }
        benchmark::DoNotOptimize(buf.data());
        w.join();
    }
    state.SetBytesProcessed(state.iterations() * framesPerRun * (int64_t)frameSize);
    close(sv[0]);
    close(sv[1]);
}
BENCHMARK(FrameReaderPlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- ping round trip -------------------------------------------------------------------------

constexpr int pings = 20000;

std::vector<byte> PingFrame()
{
    std::string text = R"({"inf":"StaticVirtualChannel","mt":"TimerOnTimeout"})";
    std::vector<byte> f(5 + text.size());
    f[3] = (byte)text.size();
    memcpy(f.data() + 5, text.data(), text.size());
    return f;
}

bool ReadExactly(int fd, byte* buf, size_t n)
{
    for (size_t at = 0; at < n;) {
        ssize_t r = read(fd, buf + at, n - at);
        if (r <= 0) return false;
        at += (size_t)r;
    }
    return true;
}

int ConnectTo(const std::string& path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    snprintf(sa.sun_path, sizeof(sa.sun_path), "%s", path.c_str());
    if (connect(fd, (sockaddr*)&sa, sizeof(sa)) != 0) abort();
    return fd;
}

// Sends pings and waits for each answer; the time of all of them.
void PingLoop(benchmark::State& state, int fd)
{
    std::vector<byte> ping = PingFrame();
    byte answer[5];
    for (auto _ : state) {
        for (int i = 0; i < pings; i++) {
            if (write(fd, ping.data(), ping.size()) != (ssize_t)ping.size() || !ReadExactly(fd, answer, 5) || answer[4] != 3)
                abort();
        }
    }
    state.counters["us_per_ping"] = benchmark::Counter((double)state.iterations() * pings,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct NoExecutor : IRemoteServicesConnection {
    void Message(const char*, json_io*, u16) override {}
    void RemoteServerConnected(URemoteServicesConnection*) override {}
    void RemoteServerDisconnected() override {}
};

struct NoExecutors : IRemoteServicesExecutors {
    IRemoteServicesConnection* CreateUAudioIo(URemoteServicesMedia*, IInstanceLog*) override { return new NoExecutor; }
    IRemoteServicesConnection* CreateUVideoIo(URemoteServicesMedia*, IInstanceLog*) override { return new NoExecutor; }
    IRemoteServicesConnection* CreateURingerIo(URemoteServicesMedia*, IInstanceLog*) override { return new NoExecutor; }
    IRemoteServicesUMedia* CreateUMedia(URemoteServicesMedia*, URemoteServicesConnection*, int, int, int,
                                        IInstanceLog*) override
    {
        return nullptr;
    }
};

struct QuitLauncher : ULauncherApi {
    void Shutdown() override {}
};

// Stops the instance from the loop's thread and ends the loop once it is gone.
struct Stopper : UIoExec {
    void IoExec(void* data) override
    {
        if (data) service->citrixInstance->Stop();
        if (service->citrixInstance) mux->PostExec(this, nullptr);
        else mux->Shutdown();
    }
    IoMux* mux;
    RemoteServicesService* service;
};

void PingOurs(benchmark::State& state)
{
    char tmpl[] = "/tmp/hublio-bench-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    SetDocumentsDirectory(dir.c_str());
    std::string path = dir + "/citrix";
    IoMux* mux = nullptr;
    RemoteServicesService* service = nullptr;
    Stopper stopper;
    std::atomic<bool> ready{false};
    std::thread loop([&] {
        static UDSocketProvider provider;
        static NoExecutors executors;
        static QuitLauncher launcher;
        mux = IoMux::Create(false, 0, false);
        service = new RemoteServicesService(mux, &provider, &executors, &launcher);
        service->CreateInstance();
        service->CreateInstance()->StartService();
        stopper.mux = mux;
        stopper.service = service;
        ready = true;
        mux->Run();
        service->localInstance->Stop();
        delete service;
        delete mux;
    });
    while (!ready) std::this_thread::yield();
    int fd = -1;
    for (int tries = 0; tries < 1000 && fd < 0; tries++) {
        struct pollfd none;
        poll(&none, 0, 1);
        if (access(path.c_str(), F_OK) != 0) continue;
        fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        snprintf(sa.sun_path, sizeof(sa.sun_path), "%s", path.c_str());
        if (connect(fd, (sockaddr*)&sa, sizeof(sa)) != 0) {
            close(fd);
            fd = -1;
        }
    }
    if (fd < 0) abort();
    byte hello[5];
    if (!ReadExactly(fd, hello, 5)) abort();
    std::vector<byte> rest(hello[3]);
    ReadExactly(fd, rest.data(), rest.size());
    PingLoop(state, fd);
    mux->PostExecLocked(&stopper, &stopper);
    loop.join();
    close(fd);
    SetDocumentsDirectory(nullptr);
    rmdir(dir.c_str());
}
BENCHMARK(PingOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

// The least a server can do: read a frame (header, then body) and write the answer.
void PingMinimalC(benchmark::State& state)
{
    char tmpl[] = "/tmp/hublio-bench-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string path = dir + "/echo";
    int server = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    snprintf(sa.sun_path, sizeof(sa.sun_path), "%s", path.c_str());
    bind(server, (sockaddr*)&sa, sizeof(sa));
    listen(server, 1);
    std::thread echo([server] {
        int c = accept(server, nullptr, nullptr);
        byte buf[4096];
        static const byte answer[5] = {0, 0, 0, 0, 3};
        for (;;) {
            if (!ReadExactly(c, buf, 5)) break;
            size_t len = (size_t)buf[0] << 24 | (size_t)buf[1] << 16 | (size_t)buf[2] << 8 | buf[3];
            if (len > sizeof(buf) || !ReadExactly(c, buf, len)) break;
            if (write(c, answer, 5) != 5) break;
        }
        close(c);
    });
    int fd = ConnectTo(path);
    PingLoop(state, fd);
    close(fd);
    echo.join();
    close(server);
    unlink(path.c_str());
    rmdir(dir.c_str());
}
BENCHMARK(PingMinimalC)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

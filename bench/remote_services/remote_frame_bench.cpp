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

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "remote_services/frame/remote_frame.h"
#include "remote_services/frame/remote_frame_reader.h"
#include "remote_services/host/remote_services.h"
#include "remote_services/host/remote_services_service.h"
#include "sdk/common/app_platform/app_service_args.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/socket/udsocket_provider.h"
#include "test/remote_services/remote_test_doubles.h"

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

// One run of framesPerRun frames through the frame reader.
void ReadFrames(int fd)
{
    RemoteFrameReader reader;
    Counter counter;
    while (counter.frames < framesPerRun) {
        ssize_t n = read(fd, reader.Free(), reader.FreeSize());
        if (n <= 0 || !reader.Received((size_t)n, &counter)) abort();
    }
}

// The same bytes with plain read() into a buffer of one frame.
void ReadPlain(int fd, std::vector<byte>* buf)
{
    size_t total = 0;
    while (total < framesPerRun * frameSize) {
        ssize_t n = read(fd, buf->data(), buf->size());
        if (n <= 0) abort();
        total += (size_t)n;
    }
    benchmark::DoNotOptimize(buf->data());
}

void FrameReaderOurs(benchmark::State& state)
{
    int sv[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    for (auto _ : state) {
        std::thread w = Writer(sv[0]);
        ReadFrames(sv[1]);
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
        ReadPlain(sv[1], &buf);
        w.join();
    }
    state.SetBytesProcessed(state.iterations() * framesPerRun * (int64_t)frameSize);
    close(sv[0]);
    close(sv[1]);
}
BENCHMARK(FrameReaderPlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both in turn within each iteration, so that a busy machine weighs on both alike: the counter
// "ratio" is plain read()'s time over the frame reader's (above 1: the reader is faster).
void FrameReaderRatio(benchmark::State& state)
{
    int sv[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    std::vector<byte> buf(frameSize);
    double ours = 0, plain = 0;
    for (auto _ : state) {
        for (int side = 0; side < 2; side++) {
            auto start = std::chrono::steady_clock::now();
            std::thread w = Writer(sv[0]);
            if (side == (int)(state.iterations() & 1)) ReadFrames(sv[1]);
            else ReadPlain(sv[1], &buf);
            w.join();
            double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            (side == (int)(state.iterations() & 1) ? ours : plain) += t;
        }
    }
    state.counters["ratio"] = ours > 0 ? plain / ours : 0;
    close(sv[0]);
    close(sv[1]);
}
BENCHMARK(FrameReaderRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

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

// One ping and its answer.
void Ping(int fd, const std::vector<byte>& ping)
{
    byte answer[5];
    if (write(fd, ping.data(), ping.size()) != (ssize_t)ping.size() || !ReadExactly(fd, answer, 5) || answer[4] != 3)
        abort();
}

void PingLoop(benchmark::State& state, int fd)
{
    std::vector<byte> ping = PingFrame();
    for (auto _ : state)
        for (int i = 0; i < pings; i++) Ping(fd, ping);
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
    IRemoteServicesUMedia* CreateUMedia(URemoteServicesMedia*, URemoteServicesConnection*, int, int, MediaType,
                                        IInstanceLog*) override
    {
        return nullptr;
    }
};

struct QuitLauncher : ULauncherApi {
    void Shutdown() override {}
};

// A Citrix instance listening in a temporary Documents directory, on an event loop of its own
// thread, with a relay connected to it (fd).
class OurServer : public UIoExec {
public:
    OurServer()
    {
        char tmpl[] = "/tmp/hublio-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        std::string path = dir + "/citrix";
        std::atomic<bool> ready{false};
        loop = std::thread([this, &ready, &path] {
            mux = IoMux::Create(false, 0, false);
            service = new RemoteServicesService(mux, &provider, &serviceArgs, &executors, &launcher,
                                                (dir + "/windows").c_str(), path.c_str());
            StartInstances(service);
            service->citrixInstance->StartService();
            ready = true;
            mux->Run();
            // The loop's shutdown may have stopped it already.
            if (service->localInstance) service->localInstance->Stop();
            delete service;
            delete mux;
        });
        while (!ready) std::this_thread::yield();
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
        byte hello[5];
        if (fd < 0 || !ReadExactly(fd, hello, 5)) abort();
        std::vector<byte> rest(hello[3]);
        ReadExactly(fd, rest.data(), rest.size());
    }
    ~OurServer() override
    {
        mux->PostExecLocked(this, this);
        loop.join();
        close(fd);
        rmdir(dir.c_str());
    }
    // Stops the instance from the loop's thread and ends the loop once it is gone.
    void IoExec(void* data) override
    {
        if (data) service->citrixInstance->Stop();
        if (service->citrixInstance) mux->PostExec(this, nullptr);
        else mux->Shutdown();
    }

    int fd = -1;

private:
    std::string dir;
    std::thread loop;
    IoMux* mux = nullptr;
    RemoteServicesService* service = nullptr;
    UDSocketProvider provider;
    AppServiceArgs serviceArgs;
    NoExecutors executors;
    QuitLauncher launcher;
};

// The least a server can do: read a frame (header, then body) and write the answer.
class MinimalCServer {
public:
    MinimalCServer()
    {
        char tmpl[] = "/tmp/hublio-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        path = dir + "/echo";
        server = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        snprintf(sa.sun_path, sizeof(sa.sun_path), "%s", path.c_str());
        bind(server, (sockaddr*)&sa, sizeof(sa));
        listen(server, 1);
        echo = std::thread([this] {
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
        fd = ConnectTo(path);
    }
    ~MinimalCServer()
    {
        close(fd);
        echo.join();
        close(server);
        unlink(path.c_str());
        rmdir(dir.c_str());
    }

    int fd = -1;

private:
    std::string dir, path;
    int server = -1;
    std::thread echo;
};

void PingOurs(benchmark::State& state)
{
    OurServer ours;
    PingLoop(state, ours.fd);
}
BENCHMARK(PingOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

void PingMinimalC(benchmark::State& state)
{
    MinimalCServer c;
    PingLoop(state, c.fd);
}
BENCHMARK(PingMinimalC)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both servers in turn within each iteration: "ratio" is the minimal server's time over ours.
void PingRatio(benchmark::State& state)
{
    OurServer ours;
    MinimalCServer c;
    std::vector<byte> ping = PingFrame();
    double oursTime = 0, cTime = 0;
    for (auto _ : state) {
        for (int side = 0; side < 2; side++) {
            bool oursNow = side == (int)(state.iterations() & 1);
            auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < pings / 10; i++) Ping(oursNow ? ours.fd : c.fd, ping);
            double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            (oursNow ? oursTime : cTime) += t;
        }
    }
    state.counters["ratio"] = oursTime > 0 ? cTime / oursTime : 0;
    state.counters["us_ours"] = oursTime * 1e6 / ((double)state.iterations() * (pings / 10));
    state.counters["us_c"] = cTime * 1e6 / ((double)state.iterations() * (pings / 10));
}
BENCHMARK(PingRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

}  // namespace

// Time from the start (agents created, sockets bound, candidates gathered) to a concluded pair
// on both sides, our two agents on 127.0.0.2 and 127.0.0.3 against two aioice agents on the same
// addresses in one Python process started by this program. Real UDP sockets over loopback; the
// controlled side of each starts its own checks after its first wait.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <string>

#include "sdk/common/loop/iomux.h"
#include "sdk/common/loop/timer.h"
#include "test/interop/media/ice/loop_ice.h"
#include "test/interop/media/ice/peer_process.h"
#include "test/test_paths.h"

namespace {

// Ticks every millisecond on the loop: closes once both concluded, ends the loop once closed.
class Steps : public UTimer {
public:
    explicit Steps(IoMux* mux) : mux(mux), tick(mux, this) {}
    std::function<bool()> concluded, closed;
    std::function<void()> onConcluded;
    bool Run()
    {
        tick.Start(0);
        mux->Run();
        return done;
    }

private:
    void TimerOnTimeout(ITimer*) override
    {
        if (step == 1 && concluded()) {
            onConcluded();
            step = 2;
        }
        if ((step == 2 && closed()) || ++ticks > 20000) {
            done = step == 2;
            mux->Shutdown();
            return;
        }
        tick.Start(1);
    }

    IoMux* mux;
    ITimer tick;
    int step = 1;  // 1 waiting for the verdicts, 2 for the close
    int ticks = 0;
    bool done = false;
};

void Ours(benchmark::State& state)
{
    for (auto _ : state) {
        IoMux* mux = IoMux::Create(false, 0, false);
        auto start = std::chrono::steady_clock::now();
        double elapsed = 0;
        LoopIce* a = new LoopIce(mux, "127.0.0.2", "benchA", "benchmarkPasswordOfAgentA");
        LoopIce* b = new LoopIce(mux, "127.0.0.3", "benchB", "benchmarkPasswordOfAgentB");
        Steps steps(mux);
        // Each step follows the one before on the loop at once, as an owner would do it.
        auto gather = [&] {
            if (a->bound && b->bound) {
                a->Gather();
                b->Gather();
            }
        };
        a->onBound = b->onBound = gather;
        auto connect = [&] {
            if (!a->initialized || !b->initialized) return;
            IceCandidateRecord ra = a->Local(), rb = b->Local();
            a->Connect(&rb, true, false);
            b->Connect(&ra, false, false);
        };
        a->onInitialized = b->onInitialized = connect;
        steps.concluded = [&] { return a->concluded && b->concluded; };
        steps.onConcluded = [&] {
            auto last = a->concludedAt < b->concludedAt ? b->concludedAt : a->concludedAt;
            elapsed = std::chrono::duration<double>(last - start).count();
            a->Close();
            b->Close();
        };
        steps.closed = [&] { return a->closed && b->closed; };
        bool ok = steps.Run();
        if (!ok || a->verdict.Failed() || b->verdict.Failed()) state.SkipWithError("no pair concluded");
        delete a;
        delete b;
        delete mux;
        state.SetIterationTime(elapsed);
    }
}
BENCHMARK(Ours)->UseManualTime()->Unit(benchmark::kMillisecond);

void AioiceToAioice(benchmark::State& state)
{
    PeerProcess peer({"/usr/bin/python3", std::string(HublioSourceDir()) + "/bench/media/ice/aioice_connect.py"});
    for (auto _ : state) {
        peer.WriteLine("go");
        std::string line;
        if (!peer.ReadLine(&line, 20000)) {
            state.SkipWithError("aioice did not connect");
            break;
        }
        state.SetIterationTime(strtod(line.c_str(), nullptr));
    }
}
BENCHMARK(AioiceToAioice)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

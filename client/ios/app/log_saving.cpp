#include "client/ios/app/log_saving.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "sdk/common/log/trace_capture.h"

namespace {

constexpr auto passInterval = std::chrono::seconds(1);

// Passes and the main thread read and write these: atomics, so neither reads a torn value.
std::atomic<bool> saveLog{false};
std::atomic<bool> saveRunning{false};  // capture started by the running chain
std::atomic<bool> chain{false};        // a chain of passes is scheduled or running
std::atomic<uint32_t> clearRequests{0};
std::atomic<uint32_t> clearsDone{0};

void Pass();

void StartPass()
{
    std::thread(Pass).detach();
}

void Pass()
{
    uint32_t requested = clearRequests.load();
    if (requested != clearsDone.load()) {
        clearsDone = requested;
        trace_files_clear();
    }
    if (saveLog && !saveRunning) {
        saveRunning = true;
        trace_capture_start();
    }
    trace_capture_flush();
    if (saveLog && saveRunning) {
        std::this_thread::sleep_for(passInterval);
        StartPass();
        return;
    }
    saveRunning = false;
    trace_capture_stop();
    chain = false;
    // Switched on again while this chain ended: a starter that saw the chain still running has
    // left it to this one.
    if (saveLog && !chain.exchange(true)) StartPass();
}

}  // namespace

void LogSavingSet(bool on)
{
    saveLog = on;
}

bool LogSavingOn()
{
    return saveLog;
}

void LogSavingStartChain()
{
    if (chain.exchange(true)) return;
    StartPass();
}

void LogSavingClear()
{
    clearRequests++;
}

bool LogSavingChainRunning()
{
    return chain;
}

#pragma once
// The poll()-based event loop of one thread: registered descriptors, one-shot timers, calls
// posted from any thread, signals and the orderly shutdown.
//
// Locking: the loop thread holds the loop lock at all times except inside poll(), so every
// callback runs with it held. Another thread takes the lock before it touches anything of the
// loop: PostExecLocked and ITimer::StartLocked do so. The lock is not recursive: the loop thread
// never calls those two.
//
// One pass: poll() timeout (0 with calls pending, else up to the first timer, else unlimited),
// the main-loop extension, poll(), descriptor callbacks in table order, write re-arm, due timers,
// then the calls posted before the batch began, in posting order.
#include <atomic>
#include <signal.h>

#include "sdk/common/base/types.h"
#include "sdk/common/loop/io_context.h"
#include "sdk/common/loop/io_exec.h"
#include "sdk/common/loop/io_handlers.h"
#include "sdk/common/loop/iomux_fd_table.h"
#include "sdk/common/loop/iomux_handler_list.h"
#include "sdk/common/loop/iomux_lock.h"
#include "sdk/common/loop/iomux_wakeup.h"
#include "sdk/common/loop/timer_index.h"

class IIoMuxClock;
class ITimer;

class IIoMux {
public:
    virtual ~IIoMux() {}
    // Runs the loop on the calling thread until the shutdown has completed.
    virtual void Run() = 0;
    // Polls fd for input and hang-up (and output with notifyWrite) from the next pass on.
    // Always stores fd in ctx; a registered ctx is not registered again.
    virtual void FDRegister(int fd, UIoContext* ctx, bool notifyWrite) = 0;
    // Removes the context's descriptor and closes it.
    virtual void FDClose(UIoContext* ctx) = 0;
    // Removes the context's descriptor without closing it.
    virtual void FDUnregister(UIoContext* ctx) = 0;
    virtual void FDUnblock(int fd) = 0;
    // Whether another descriptor may be opened; ask before opening one.
    virtual bool CanAcceptFD() = 0;
    virtual void AddSignalHandler(USignalHandler* handler) = 0;
    virtual void AddShutdownHandler(IShutdownHandler* handler) = 0;
    virtual void AddChildHandler(UChildHandler* handler) = 0;
    // Removes every entry of handler.
    virtual void RemoveChildHandler(UChildHandler* handler) = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Queues one call of exec->IoExec(data); the caller holds the lock.
    virtual void PostExec(UIoExec* exec, void* data) = 0;
    // Lock, PostExec, Unlock: for threads other than the loop's.
    virtual void PostExecLocked(UIoExec* exec, void* data) = 0;
    // Drops every pending post of exec.
    virtual void CancelExec(UIoExec* exec) = 0;
    // Asks every shutdown handler to stop; the loop ends when the last one has completed.
    virtual void Shutdown() = 0;
    // Tells every shutdown handler that the grace time ran out; does not stop the loop.
    virtual void ShutdownTimeout() = 0;
    virtual void ShutdownComplete(IShutdownHandler* handler) = 0;
};

class IIoMuxEx : public IIoMux {
public:
    // Null removes the hook.
    virtual void SetMainLoopExtension(IIoMainLoopExtension* ext) = 0;
    // One-shot mode: adds the wanted events; each report takes its event away again.
    virtual void FDArm(UIoContext* ctx, bool read, bool write) = 0;
};

class IoMux : public IIoMuxEx {
public:
    // flag has no effect on this platform; maxFd 0 keeps the default descriptor limit. A loop
    // that lives inside another program's process is created without processSignals, so that
    // it leaves the process's signal dispositions alone.
    static IoMux* Create(bool flag, int maxFd, bool processSignals = true);

    // The constructing thread holds the loop lock from then on.
    IoMux(int maxFd, bool processSignals);
    ~IoMux() override;

    void Run() override;
    void FDRegister(int fd, UIoContext* ctx, bool notifyWrite) override;
    void FDClose(UIoContext* ctx) override;
    void FDUnregister(UIoContext* ctx) override;
    void FDUnblock(int fd) override;
    bool CanAcceptFD() override;
    void AddSignalHandler(USignalHandler* handler) override;
    void AddShutdownHandler(IShutdownHandler* handler) override;
    void AddChildHandler(UChildHandler* handler) override;
    void RemoveChildHandler(UChildHandler* handler) override;
    void Lock() override;
    void Unlock() override;
    void PostExec(UIoExec* exec, void* data) override;
    void PostExecLocked(UIoExec* exec, void* data) override;
    void CancelExec(UIoExec* exec) override;
    void Shutdown() override;
    void ShutdownTimeout() override;
    void ShutdownComplete(IShutdownHandler* handler) override;
    void SetMainLoopExtension(IIoMainLoopExtension* ext) override;
    void FDArm(UIoContext* ctx, bool read, bool write) override;

    // Timers (loop thread, lock held).
    void TimerStart(ITimer* timer, unsigned ms);
    void TimerCancel(ITimer* timer);
    // From another thread: takes the lock, starts from a fresh clock sample, wakes poll().
    void TimerStartLocked(ITimer* timer, unsigned ms);
    // Fires the timers that the elapsed time has made due.
    void FireTimers();
    // Samples the clock and adds the time since the last sample to the elapsed time.
    void RefreshClock();
    // Null restores the system clock. Samples the new clock at once.
    void SetClock(IIoMuxClock* clock);

    // For tests of the objects on the loop: whether a posted call waits, and how many
    // descriptors other than the loop's own are registered.
    bool HasQueuedCalls() const { return execQueue.IsQueued(); }
    int RegisteredDescriptors() const { return fds.registeredCount - 1 - wakeup.registered; }

    // Acts on the signals recorded by the signal handler.
    void CheckSignals();
    // Runs the calls posted before this batch began, in posting order.
    void RunExecs();

private:
    void RemoveFD(UIoContext* ctx, bool closeFd);
    int PollTimeout() const;
    bool TimerDueNow() const;
    // Whether the loop sleeps in poll() and nobody has woken it yet; clears that.
    bool TakeWake();
    // Wakes the loop if it sleeps in poll(); the caller holds the lock.
    void Wake();
    // For another thread that holds the lock: releases it and then wakes the loop if needed.
    void UnlockAndWake();
    void QueueExec(UIoExec* exec, void* data);
    void OnShutdown();
    void StopRunning();
    void InstallSignals();
    void RestoreSignals();
    void TimerStartSampled(ITimer* timer, unsigned ms, bool refresh, void* caller);
    // Takes the index entry timer out of the index; next is the timer after it in the list.
    void TimerUnindex(ITimer* timer, ITimer* next);
    static void SignalHandler(int sig);

    IoMuxLock lock;
    std::atomic<bool> running;
    std::atomic<bool> inPoll;      // written outside the lock by the loop thread
    bool inTimerCallbacks;
    bool shuttingDown;
    bool processSignals;
    int configuredMaxFd;

    // Timers.
    IIoMuxClock* clock;
    long lastSeconds;
    long lastMilliseconds;
    i32 elapsed;       // milliseconds not yet applied to the timers
    u32 timerBase;
    ITimer* firstTimer;
    ITimer* lastTimer;
    TimerIndexNode* timerIndex;
    TimerIndexNodes timerNodes;
    u32 fireGeneration;  // one per FireTimers call

    IoMuxHandlerList<USignalHandler> signalHandlers;
    IoMuxHandlerList<IShutdownHandler> shutdownHandlers;
    IoMuxHandlerList<UChildHandler> childHandlers;
    IIoMainLoopExtension* extension;
    IoCancelEpollWaitHelper wakeup;
    std::atomic<int> lateWakes;  // wake bytes being written after an unlock

    // Set by the signal handler, cleared by CheckSignals.
    std::atomic<u8> signalHangup;
    std::atomic<u8> signalChild;
    std::atomic<u8> signalShutdown;
    std::atomic<u8> signalUser1;
    struct sigaction savedActions[6];
    bool signalsInstalled;

    UIoExecAnchor execQueue;
    IoMuxFdTable fds;
};

// The first loop constructed in the process: the one the signal handler records into.
extern std::atomic<IoMux*> theIoMux;

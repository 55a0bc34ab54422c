#include "sdk/common/loop/iomux.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include "sdk/common/log/debug.h"
#include "sdk/common/log/debug_assert.h"
#include "sdk/common/loop/iomux_clock.h"
#include "sdk/common/loop/timer.h"

std::atomic<IoMux*> theIoMux{nullptr};


IoMux* IoMux::Create(bool flag, int maxFd, bool processSignals)
{
    // The logger needs no loop on this platform, so a new loop leaves it alone.
    return new IoMux(maxFd, processSignals);
}

IoMux::IoMux(int maxFd, bool takeSignals)
    : running(true), inPoll(false), inTimerCallbacks(false), shuttingDown(false), processSignals(takeSignals),
      configuredMaxFd(maxFd), clock(IoMuxSystemClock()), lastSeconds(0), lastMilliseconds(0), elapsed(0),
      timerBase(0), firstTimer(nullptr), lastTimer(nullptr), timerIndex(nullptr), fireGeneration(0),
      extension(nullptr), lateWakes(0), signalHangup(0), signalChild(0), signalShutdown(0), signalUser1(0),
      signalsInstalled(false)
{
    clock->Sample(&lastSeconds, &lastMilliseconds);
    IoMux* none = nullptr;
    theIoMux.compare_exchange_strong(none, this);
    wakeup.Init(this);
    // The constructing thread owns the loop from here on.
    lock.Lock();
}

IoMux::~IoMux()
{
    IoMux* self = this;
    theIoMux.compare_exchange_strong(self, nullptr);
    while (lateWakes.load(std::memory_order_acquire)) std::this_thread::yield();
    wakeup.Close();
}

void IoMux::Run()
{
    if (processSignals) InstallSignals();
    if (configuredMaxFd) {
        fds.limit = IoMuxFdTable::LimitFor(configuredMaxFd);
        theDebug->Printf("IoMux::SetConfig maxFd:%i", fds.limit);
    }
    while (running.load(std::memory_order_relaxed)) {
        int timeout = PollTimeout();
        if (extension) extension->BeforePoll(timeout);
        fds.Prepare();
        inPoll.store(true);
        lock.Unlock();
        int n = poll(fds.PollRecords(), (nfds_t)fds.PolledCount(), timeout);
        inPoll.store(false);
        lock.LockForPass();
        RefreshClock();
        short seen = n > 0 ? fds.Dispatch() : 0;
        if ((seen & ~POLLOUT) || execQueue.IsQueued() || TimerDueNow()) fds.RearmWrites();
        FireTimers();
        RunExecs();
    }
    if (signalsInstalled) RestoreSignals();
    lock.Unlock();
}

int IoMux::PollTimeout() const
{
    if (execQueue.IsQueued()) return 0;
    if (!firstTimer) return -1;
    i32 t = (i32)(firstTimer->delta - (u32)elapsed);
    return t > 0 ? t : 0;
}

bool IoMux::TimerDueNow() const
{
    return elapsed > 0 && firstTimer && firstTimer->delta <= (u32)elapsed;
}

void IoMux::FDRegister(int fd, UIoContext* ctx, bool notifyWrite)
{
    ctx->fd = fd;
    if (ctx->registered) return;
    // The table is bigger than any limit CanAcceptFD allows, so only a caller that skipped that
    // check gets here.
    if (!fds.Add(fd, ctx, notifyWrite)) {
        theDebug->Printf("IoMux::FDRegister fd:%i refused, table full", fd);
        return;
    }
    ctx->registered = 1;
}

void IoMux::RemoveFD(UIoContext* ctx, bool closeFd)
{
    if (!ctx->registered) return;
    ctx->registered = 0;
    // The slot goes even when the owner has already dropped its descriptor number: the loop
    // must never call a context that is no longer registered.
    if (!fds.Remove(ctx) || ctx->fd < 0 || !closeFd) return;
    if (close(ctx->fd) != 0) {
        int e = errno;
        theDebug->Printf("IoMux::FDClose close() error (%u : %s)", (unsigned)e, strerror(e));
    }
}

void IoMux::FDClose(UIoContext* ctx)
{
    RemoveFD(ctx, true);
}

void IoMux::FDUnregister(UIoContext* ctx)
{
    RemoveFD(ctx, false);
}

void IoMux::FDUnblock(int fd)
{
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) ASSERT("IoMux::FDUnblock fcntl F_GETFL");
    if (fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) ASSERT("IoMux::FDUnblock fcntl F_SETFL");
}

bool IoMux::CanAcceptFD()
{
    if (fds.registeredCount < fds.limit) return true;
    theDebug->Printf("IoMux::CanAcceptFD out of FDs cur:%i!", fds.registeredCount);
    return false;
}

void IoMux::FDArm(UIoContext* ctx, bool read, bool write)
{
    fds.Arm(ctx, read, write);
}

void IoMux::AddSignalHandler(USignalHandler* handler)
{
    signalHandlers.Add(handler);
}

void IoMux::AddShutdownHandler(IShutdownHandler* handler)
{
    shutdownHandlers.Add(handler);
}

void IoMux::AddChildHandler(UChildHandler* handler)
{
    childHandlers.Add(handler);
}

void IoMux::RemoveChildHandler(UChildHandler* handler)
{
    childHandlers.Remove(handler);
}

void IoMux::Lock()
{
    lock.Lock();
}

void IoMux::Unlock()
{
    lock.Unlock();
}

void IoMux::SetMainLoopExtension(IIoMainLoopExtension* ext)
{
    extension = ext;
}

bool IoMux::TakeWake()
{
    // At most one byte per poll(): the first poster after the loop went to sleep writes it.
    // The plain read first keeps a stream of posts from bouncing the flag's cache line.
    return inPoll.load(std::memory_order_relaxed) && inPoll.exchange(false);
}

void IoMux::Wake()
{
    if (TakeWake()) wakeup.WriteByte(IoCancelEpollWaitHelper::wakeOnly);
}

void IoMux::UnlockAndWake()
{
    // The byte is written after the lock is released, so that the woken loop does not find the
    // lock still taken by the write. The destructor waits for such writes.
    bool wake = TakeWake();
    if (wake) lateWakes.fetch_add(1, std::memory_order_relaxed);
    lock.Unlock();
    if (!wake) return;
    wakeup.WriteByte(IoCancelEpollWaitHelper::wakeOnly);
    lateWakes.fetch_sub(1, std::memory_order_release);
}

void IoMux::StopRunning()
{
    running.store(false);
    wakeup.WriteByte(IoCancelEpollWaitHelper::wakeOnly);
}

void IoMux::OnShutdown()
{
    bool none = shutdownHandlers.Empty();
    theDebug->Printf("IoMux::OnShutdown e=%d", none ? 1 : 0);
    shuttingDown = true;
    if (none) {
        StopRunning();
        return;
    }
    shutdownHandlers.Walk([](IShutdownHandler* h) { h->Shutdown(); });
}

void IoMux::Shutdown()
{
    OnShutdown();
}

void IoMux::ShutdownTimeout()
{
    shutdownHandlers.Walk([](IShutdownHandler* h) { h->ShutdownTimeout(); });
}

void IoMux::ShutdownComplete(IShutdownHandler* handler)
{
    shutdownHandlers.Remove(handler);
    if (shuttingDown && shutdownHandlers.Empty()) StopRunning();
}

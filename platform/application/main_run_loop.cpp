#include "platform/application/main_run_loop.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

#include "platform/log/platform_log.h"
#include "platform/main_queue/main_queue.h"

MainRunLoop::MainRunLoop() : signalFd(-1), stopped(false), nextId(1) {}

MainRunLoop::~MainRunLoop()
{
    if (signalFd >= 0) close(signalFd);
}

void MainRunLoop::TakeSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    if (signalFd >= 0) return;
    signalFd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signalFd < 0) PlatformLog("MainRunLoop signalfd failed: %d", errno);
}

uint64_t MainRunLoop::After(unsigned ms, std::function<void()> call)
{
    uint64_t id = nextId++;
    timers.emplace(std::make_pair(Clock::now() + std::chrono::milliseconds(ms), id), std::move(call));
    return id;
}

bool MainRunLoop::Cancel(uint64_t id)
{
    for (auto it = timers.begin(); it != timers.end(); ++it) {
        if (it->first.second != id) continue;
        timers.erase(it);
        return true;
    }
    return false;
}

void MainRunLoop::Clear()
{
    timers.clear();
    stopped = false;
}

int MainRunLoop::TimeoutMs() const
{
    if (timers.empty()) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(timers.begin()->first.first - Clock::now());
    // Rounded up, so that a wake-up never comes before the call is due.
    return left.count() < 0 ? 0 : (int)left.count() + 1;
}

void MainRunLoop::RunDue()
{
    Clock::time_point now = Clock::now();
    while (!stopped && !timers.empty() && timers.begin()->first.first <= now) {
        std::function<void()> call = std::move(timers.begin()->second);
        timers.erase(timers.begin());
        call();
    }
}

void MainRunLoop::Run(const std::function<void(int)>& onSignal)
{
    stopped = false;
    pollfd fds[2] = {{PlatformMainQueueWakeFd(), POLLIN, 0}, {signalFd, POLLIN, 0}};
    while (!stopped) {
        PlatformMainQueueDrain();
        RunDue();
        if (stopped) break;
        // A call may have enqueued another: the wake-up descriptor is readable again then.
        int n = poll(fds, 2, TimeoutMs());
        if (n < 0 && errno != EINTR) {
            PlatformLog("MainRunLoop poll failed: %d", errno);
            break;
        }
        if (signalFd >= 0 && (fds[1].revents & POLLIN)) {
            signalfd_siginfo info;
            while (read(signalFd, &info, sizeof(info)) == (ssize_t)sizeof(info)) onSignal((int)info.ssi_signo);
        }
    }
}

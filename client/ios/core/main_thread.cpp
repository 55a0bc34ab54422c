#include "client/ios/core/main_thread.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "client/ios/core/ios_main.h"
#include "client/ios/core/ios_tables.h"
#include "client/ios/core/main_thread_testing.h"
#include "client/ios/core/platform_info.h"
#include "client/ios/ios_async/bridge_words.h"
#include "client/ios/ios_async/ios_fatal.h"
#include "client/ios/ios_async/signal_pipe.h"
#include "platform/app_bridge/ios_bridge.h"
#include "platform/pthread_qos/pthread_qos.h"
#include "sdk/common/loop/iomux.h"

namespace {

constexpr size_t minStack = 0x100000;
constexpr int stopWaits = 100;
constexpr int stopWaitMs = 20;
constexpr int stopPollMs = 1000;

MainHostRun hostRun = nullptr;
pthread_t coreThread;
bool started = false;  // UI thread only
int waitPipe[2] = {-1, -1};
// The read end MainWait polls; each wait polls a record of its own, since poll writes the record
// and the UI and the audio device's threads wait at the same time.
std::atomic<int> waitFd{-1};
MainStopReport lastStop;

void OpenWaitPipe()
{
    if (waitPipe[0] >= 0) return;
    if (pipe(waitPipe) != 0) {
        ios_printf("Main cannot create wait pipe");
        waitPipe[0] = waitPipe[1] = -1;
        return;
    }
    for (int fd : waitPipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    waitFd.store(waitPipe[0]);
}

void CloseWaitPipe()
{
    if (waitPipe[0] < 0) return;
    close(waitPipe[0]);
    close(waitPipe[1]);
    waitPipe[0] = waitPipe[1] = -1;
    waitFd.store(-1);
}

void RaisePriority()
{
    sched_param param = {};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO);
    int rc = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    if (rc == 0) return;
    if (rc == EPERM) {
        if (setpriority(PRIO_PROCESS, 0, -20) != 0)
            ios_printf("%s setpriority() failed: %s, nevermind.", "main_thread", strerror(errno));
        return;
    }
    ios_printf("%s: Set pthread_setschedparam failed: %s", "main_thread", strerror(rc));
}

}  // namespace

void MainThreadSetHost(MainHostRun run)
{
    hostRun = run;
}

MainStopReport MainThreadLastStop()
{
    return lastStop;
}

void MainHangSignalHandler(int sig)
{
    IosFatal("main_thread hang-up signal %i: the core thread did not stop", sig);
}

int MainWait(int ms)
{
    // Only the UI opens and closes the wait pipe; a wait without it still sleeps.
    pollfd record = {waitFd.load(), POLLIN, 0};
    return poll(record.fd >= 0 ? &record : nullptr, record.fd >= 0 ? 1 : 0, ms);
}

void MainThreadStart()
{
    MainSignalPipeOpen();
    OpenWaitPipe();
    if (started) return;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    size_t stack = 0;
    pthread_attr_getstacksize(&attr, &stack);
    if (stack < minStack) pthread_attr_setstacksize(&attr, minStack);
    // The core serves the user's calls: scheduled as work the user waits for.
    int qos = pthread_attr_set_qos_class_np(&attr, QOS_CLASS_USER_INITIATED, 0);
    if (qos != 0) ios_printf("Set QOS class failed: %s", strerror(qos));
    int rc = pthread_create(&coreThread, &attr, MainThreadRun, nullptr);
    if (rc != 0) ios_printf("Main thread create failed: %s", strerror(rc));
    else started = true;
    pthread_attr_destroy(&attr);
}

void* MainThreadRun(void* arg)
{
    sigset_t hup;
    sigemptyset(&hup);
    sigaddset(&hup, SIGHUP);
    pthread_sigmask(SIG_UNBLOCK, &hup, nullptr);
    struct sigaction sa = {};
    sa.sa_handler = MainHangSignalHandler;
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, SIGHUP);
    sigaction(SIGHUP, &sa, nullptr);

    if (!AsyncQueueInit(&theAsyncQueue, iosAsyncTable, iosAsyncCount)) {
        ios_printf("Async init() failed !");
        return nullptr;
    }
    if (!EventQueueInit(&theEventQueue, iosEventTable, iosEventCount)) {
        ios_printf("Event init() failed !");
        return nullptr;
    }
    theAsyncLastSignalled = theAsyncProducer.load() & ringMask;
    LogPlatformInfo();
    RaisePriority();

    IoMux* mux = IoMux::Create(true, 0);
    theIosMain = new ios_main(mux);
    if (hostRun) hostRun(mux, theIosMain);
    else ios_printf("main_thread: no service host");
    delete theIosMain;
    theIosMain = nullptr;
    delete mux;
    ios_reset_notify();

    // No descriptor: the UI may close the wait pipe (and the number be reused) meanwhile.
    while (!MainStopPending()) poll(nullptr, 0, stopPollMs);
    MainWordToggle(MainAckFlags, mainStopBit);
    MainWordToggle(MainDoneFlags, mainStopBit);
    return nullptr;
}

void MainThreadStop()
{
    lastStop = MainStopReport{};
    if (started) {
        ios_printf("Client iOS shutdown...");
        MainWordToggle(MainRequestFlags, mainStopBit);
        MainThreadWake();
        for (int i = 0; i < stopWaits && !MainCoreDone(); i++) {
            MainWait(stopWaitMs);
            lastStop.waits++;
        }
        if (!MainCoreDone()) {
            pthread_kill(coreThread, SIGHUP);
            lastStop.signalled = true;
            MainWait(stopWaitMs);
            lastStop.waits++;
        }
        if (MainCoreDone()) {
            pthread_join(coreThread, nullptr);
            lastStop.joined = true;
        }
        else {
            pthread_detach(coreThread);
        }
        MainWordToggle(MainDoneAckFlags, mainStopBit);
        started = false;
        ios_printf("Client iOS shutdown done");
    }
    // A core that never answered may still write the pipes: they stay open.
    if (lastStop.signalled && !lastStop.joined) return;
    MainSignalPipeClose();
    CloseWaitPipe();
}

#include "sdk/common/loop/iomux.h"

#include <sys/wait.h>

#include "sdk/common/log/debug.h"

namespace {
const int handledSignals[6] = {SIGTERM, SIGKILL, SIGHUP, SIGINT, SIGPIPE, SIGUSR1};
}

void IoMux::SignalHandler(int sig)
{
    // No lock here: record, then wake the loop.
    IoMux* iomux = theIoMux.load();
    if (!iomux) return;
    switch (sig) {
    case SIGHUP: iomux->signalHangup.store(1); break;
    case SIGINT:
    case SIGKILL:
    case SIGTERM: iomux->signalShutdown.store(1); break;
    case SIGCHLD: iomux->signalChild.store(1); break;
    case SIGUSR1: iomux->signalUser1.store(1); break;
    default: break;  // SIGPIPE only wakes the loop
    }
    iomux->wakeup.WriteByte(IoCancelEpollWaitHelper::wakeForSignals);
}

void IoMux::InstallSignals()
{
    struct sigaction sa = {};
    sa.sa_handler = SignalHandler;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < 6; i++) {
        // SIGKILL cannot be caught; its call fails and its saved entry is never used.
        if (sigaction(handledSignals[i], &sa, &savedActions[i]) != 0) savedActions[i].sa_handler = SIG_DFL;
    }
    signalsInstalled = true;
}

void IoMux::RestoreSignals()
{
    // What the process had before Run, not the defaults: the loop may live in a host program.
    for (int i = 0; i < 6; i++) {
        if (handledSignals[i] == SIGKILL) continue;
        sigaction(handledSignals[i], &savedActions[i], nullptr);
    }
    signalsInstalled = false;
}

void IoMux::CheckSignals()
{
    if (signalHangup.exchange(0)) {
        theDebug->Printf("IoMux::CheckSignals SIGHUP");
        signalHandlers.Walk([](USignalHandler* h) { h->SignalReceived(1); });
    }
    if (signalUser1.exchange(0)) {
        theDebug->Printf("IoMux::CheckSignals SIGUSR1");
        signalHandlers.Walk([](USignalHandler* h) { h->SignalReceived(30); });
    }
    if (signalShutdown.exchange(0)) {
        theDebug->Printf("IoMux::CheckSignals shutdown");
        OnShutdown();
    }
    if (signalChild.exchange(0)) {
        theDebug->Printf("IoMux::CheckSignals SIGCHLD");
        int status;
        pid_t pid;
        while ((pid = waitpid(-1, &status, WNOHANG | WUNTRACED)) > 0) {
            int sig = status & 0x7F;
            int code = (status >> 8) & 0xFF;
            childHandlers.Walk([&](UChildHandler* h) { h->ChildExited((int)pid, sig, code, sig == 11); });
        }
    }
}

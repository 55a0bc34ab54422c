#pragma once
// The small callback interfaces of an IoMux: shutdown, signals, child exits and the per-pass
// hook. All are called on the loop thread with the loop lock held.

// An owner that takes part in the orderly shutdown of a loop.
class IShutdownHandler {
public:
    // Start shutting down; call IoMux::ShutdownComplete(this) when done (may be inside this call).
    virtual void Shutdown() = 0;
    // The grace time ran out; the loop keeps running until ShutdownComplete.
    virtual void ShutdownTimeout() = 0;

protected:
    ~IShutdownHandler() = default;
};

class USignalHandler {
public:
    // 1 for a hang-up, 30 for user signal 1.
    virtual void SignalReceived(int signal) = 0;

protected:
    ~USignalHandler() = default;
};

class UChildHandler {
public:
    virtual void ChildExited(int pid, int terminatingSignal, int exitCode, bool diedOfSegv) = 0;

protected:
    ~UChildHandler() = default;
};

class IIoMainLoopExtension {
public:
    // Once per pass, before the descriptor table is prepared, with the pass's poll() timeout.
    virtual void BeforePoll(int timeoutMs) = 0;

protected:
    ~IIoMainLoopExtension() = default;
};

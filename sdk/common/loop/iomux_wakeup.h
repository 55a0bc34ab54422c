#pragma once
// The wake-up pipe of an IoMux. Each byte written is one wake-up: 0 only wakes the loop, 1 also
// asks it to look at the recorded signals. Writing is safe from any thread and from a signal
// handler.
#include "sdk/common/loop/io_context.h"

class IoMux;

class IoCancelEpollWaitHelper : public UIoContext {
public:
    static const char wakeOnly = 0;
    static const char wakeForSignals = 1;

    IoCancelEpollWaitHelper() : writeFd(-1), iomux(nullptr) {}
    // Creates the pipe and registers its read end (non-blocking) with the loop.
    void Init(IoMux* owner);
    // Closes both ends.
    void Close();
    void WriteByte(char b);
    void IoContextNotify(bool readable, bool writable) override;

private:
    int writeFd;
    IoMux* iomux;
};

#pragma once
// The remote control and its worker task. The worker takes batches of pointer events from its
// list and posts them; the loop thread hands it the next batch only after the worker reported
// the last one done (FlushEvents), and collects what comes meanwhile in its own queue.
#include <atomic>
#include <deque>
#include <mutex>
#include <string>

#include "appsharing/remote_control/remote_control.h"
#include "sdk/common/log/log_flags.h"
#include "sdk/common/loop/stask.h"
#include "sdk/common/loop/stask_threads.h"

constexpr u64 remoteControlLogFlag = LOG_FLAG_SHARING;

// One pointer event. Click: flagA right button, flagB pressed. Move: flagA right held, flagB
// left held. Wheel: x the wheel value.
struct MouseEventHelper {
    enum Kind { Move = 0, Click = 1, Wheel = 2 };
    int kind = Move;
    int x = 0;
    int y = 0;
    byte flagA = 0;
    byte flagB = 0;
};

class TaskMouseEvents : public STask {
public:
    TaskMouseEvents(STaskContext* context, IInstanceLog* log) : STask(context), log(log) {}
    void SStart() override;

    // Loop thread: appends a batch and wakes the worker.
    void Hand(std::deque<MouseEventHelper>* batch);
    // Loop thread: the worker drops what it has not started on and ends.
    void Close();

private:
    void Post(const MouseEventHelper& event);

    IInstanceLog* log;
    // The lock keeps the list safe even when a late progress report lets the loop thread hand a
    // batch while the worker still posts the previous one.
    std::mutex mutex;
    std::deque<MouseEventHelper> events;
    std::atomic<bool> closing{false};
};

class RemoteControl : public IRemoteControl, public UTask {
public:
    RemoteControl(IoMux* iomux, URemoteControl* user, IInstanceLog* log);
    ~RemoteControl() override;

    void SendCommand(const SharedWindow& window, const char* json, size_t len) override;
    void MouseMove(const SharedWindow& window, int x, int y, int scaledX, int scaledY) override;
    void Close() override;

    void TaskComplete(ITask* task) override;
    void TaskFailed(ITask* task) override { TaskComplete(task); }
    void TaskProgress(ITask*, unsigned) override { FlushEvents(); }
    void FlushEvents();

    // Pointer events waiting for the worker beyond this many are dropped: a viewer cannot make
    // the sharer's memory grow while the desktop does not keep up.
    static constexpr size_t maxQueuedEvents = 1024;

private:
    enum Modifier : int { ModControl = 1, ModShift = 2, ModAlt = 4, ModCommand = 8 };

    void Queue(const MouseEventHelper& event);
    void Mouse(const SharedWindow& window, class json_io& json, u16 root);
    void Keyboard(const SharedWindow& window, const char* text, size_t len, class json_io& json, u16 root);
    // Runs the deferred command (and forgets it).
    void RunDeferred(const SharedWindow& window);
    // False, with a log line, for a point outside the shared window.
    bool Inside(const SharedWindow& window, const char* what, int x, int y);
    static int ModifierOf(const char* code);
    static int Scale(i64 value, i32 aspectRatio);
    void PostKey(int code, bool down);

    STaskContext taskContext;
    IInstanceLog* log;
    URemoteControl* user;
    int modifiers = 0;
    std::string pendingKey;
    bool keyPending = false;
    std::string deferredCommand;
    bool commandDeferred = false;
    TaskMouseEvents* task = nullptr;
    std::deque<MouseEventHelper> queue;
    bool busy = false;
    bool leftHeld = false;
    bool rightHeld = false;
    bool closing = false;
};

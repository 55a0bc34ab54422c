#pragma once
// Tasks whose body runs synchronously on a pooled worker thread and reports back to the loop
// through posted calls: completion, failure and progress reach the user on the loop thread.
#include "sdk/common/loop/io_exec.h"
#include "sdk/common/loop/task.h"
#include "sdk/common/loop/vstd_list.h"

class IoMux;
class STaskThread;

// The worker threads of one owner: one per concurrently running task, idle ones reused (the one
// idle longest first) and ended when the context is destroyed.
class STaskContext {
public:
    explicit STaskContext(IoMux* iomux) : loop(iomux) {}
    // Asserts while a task still runs; joins every idle thread.
    ~STaskContext();

    IoMux* loop;
    vstd::list<STaskThread> idle;
    vstd::list<STaskThread> busy;
};

struct STaskComplete {};
struct STaskFailed {};
struct STaskProgress {};

class STask : public ITask,
              public UIoExecSubclass<STaskComplete>,
              public UIoExecSubclass<STaskFailed>,
              public UIoExecSubclass<STaskProgress> {
public:
    explicit STask(STaskContext* taskContext);
    // Asserts while a thread is attached (completion not yet delivered).
    ~STask() override;

    // Loop thread: runs SStart on an idle or new worker thread.
    void Start(UTask* taskUser) override;

    using UIoExecSubclass<STaskComplete>::IoExec;
    using UIoExecSubclass<STaskFailed>::IoExec;
    using UIoExecSubclass<STaskProgress>::IoExec;
    void IoExec(STaskComplete*, void* data) override;
    void IoExec(STaskFailed*, void* data) override;
    void IoExec(STaskProgress*, void* data) override;

    // The body, on the worker thread, without the loop lock. It ends with Complete().
    virtual void SStart() = 0;

    // Worker thread: posts the completion to the loop. The body must not touch the task after.
    void Complete();
    // Worker thread: posts a progress report; several reach the user in order.
    void Progress(unsigned value);

    STaskContext* context;
    STaskThread* thread;  // null while no thread is attached

private:
    void Detach();
};

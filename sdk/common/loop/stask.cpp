#include "sdk/common/loop/stask.h"

#include <cstdint>

#include "sdk/common/log/debug_assert.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/loop/stask_threads.h"

STaskContext::~STaskContext()
{
    if (busy.first) ASSERT("STaskContext still busy threads");
    while (idle.first) delete idle.first;
}

STask::STask(STaskContext* taskContext) : context(taskContext), thread(nullptr) {}

STask::~STask()
{
    if (thread) ASSERT("STask::~STask deleted without waiting for complete or failed");
    // The UIoExec bases drop any pending posts.
}

void STask::Start(UTask* taskUser)
{
    user = taskUser;
    STaskThread* t = context->idle.first;
    if (t) {
        t->remove();
        thread = t;  // before the body can run and look at it
        t->startTask(this);
    }
    else {
        STaskLinuxThread* created = new STaskLinuxThread(this);
        if (!created->Started()) {
            // Without a thread the body never runs: end the task as failed, from the loop.
            thread = nullptr;
            delete created;
            context->loop->PostExec(static_cast<UIoExecSubclass<STaskFailed>*>(this), nullptr);
            return;
        }
        t = created;
    }
    context->busy.push_back(t);
}

void STask::Complete()
{
    context->loop->PostExecLocked(static_cast<UIoExecSubclass<STaskComplete>*>(this), nullptr);
}

void STask::Progress(unsigned value)
{
    context->loop->PostExecLocked(static_cast<UIoExecSubclass<STaskProgress>*>(this), (void*)(uintptr_t)value);
}

void STask::Detach()
{
    if (!thread) return;
    context->idle.push_back(thread);
    thread = nullptr;
}

void STask::IoExec(STaskComplete*, void* data)
{
    Detach();
    user->TaskComplete(this);
}

void STask::IoExec(STaskFailed*, void* data)
{
    Detach();
    user->TaskFailed(this);
}

void STask::IoExec(STaskProgress*, void* data)
{
    user->TaskProgress(this, (unsigned)(uintptr_t)data);
}

#include "sdk/common/loop/iomux.h"

void IoMux::PostExec(UIoExec* exec, void* data)
{
    QueueExec(exec, data);
    Wake();
}

void IoMux::QueueExec(UIoExec* exec, void* data)
{
    if (!exec->IsQueued()) {
        exec->data = data;
        exec->QueueAppend(&execQueue);
    }
    else {
        // Only a repeated post allocates.
        UIoExecAnchor* anchor = new UIoExecAnchor(exec, data);
        anchor->QueueAppend(&execQueue);
    }
}

void IoMux::PostExecLocked(UIoExec* exec, void* data)
{
    lock.Lock();
    QueueExec(exec, data);
    UnlockAndWake();
}

void IoMux::CancelExec(UIoExec* exec)
{
    exec->CancelPosts();
}

void IoMux::RunExecs()
{
    if (!execQueue.IsQueued()) return;
    // Move the batch aside: posts made by the calls wait for the next pass, and a call
    // cancelled or destroyed meanwhile simply leaves the batch.
    UIoExecAnchor batch;
    batch.queueNext = execQueue.queueNext;
    batch.queuePrev = execQueue.queuePrev;
    batch.queueNext->queuePrev = &batch;
    batch.queuePrev->queueNext = &batch;
    execQueue.queueNext = execQueue.queuePrev = &execQueue;

    while (batch.queueNext != &batch) {
        UIoExec* e = batch.queueNext;
        if (e->owner == e) {
            e->QueueUnlink();  // not queued during its own call, so it may post itself again
            e->IoExec(e->data);
        }
        else {
            UIoExec* owner = e->owner;
            void* data = e->data;
            delete static_cast<UIoExecAnchor*>(e);
            owner->IoExec(data);
        }
    }
}

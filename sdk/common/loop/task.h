#pragma once
// Asynchronous operations that report their end to a user object on the event-loop thread.
#include "sdk/common/base/types.h"
#include "sdk/common/log/debug_assert.h"

class UTask;

class ITask {
public:
    ITask() : user(nullptr), failed(0), stop(0), done(0) {}
    virtual ~ITask() {}
    // Every task implements it.
    virtual void Start(UTask* taskUser) = 0;
    virtual void Stop() { stop = 1; }
    // Sets done and tells the user.
    virtual void TaskComplete();
    // Sets done and tells the user; without a user it completes with the failed flag set.
    virtual void TaskFailed();
    virtual void TaskProgress(unsigned value);

    UTask* user;  // null until started
    byte failed;
    byte stop;
    byte done;
};

class UTask {
public:
    virtual ~UTask() {}
    virtual void TaskComplete(ITask* task) = 0;
    virtual void TaskFailed(ITask* task) = 0;
    virtual void TaskProgress(ITask* task, unsigned value) {}
};

// Routes the callbacks of tasks of class Task to member functions of Owner.
template <class Owner, class Task> class UTaskTemplate : public UTask {
public:
    typedef void (Owner::*Handler)(Task* task);
    typedef void (Owner::*ProgressHandler)(Task* task, unsigned value);

    UTaskTemplate(Owner* taskOwner, Handler onComplete, Handler onFailed = nullptr, ProgressHandler onProgress = nullptr)
        : owner(taskOwner), complete(onComplete), failedHandler(onFailed), progress(onProgress)
    {
    }

    void TaskComplete(ITask* task) override
    {
        if (!complete) ASSERT("taskComplete undefined");
        task->failed = 0;
        (owner->*complete)(static_cast<Task*>(task));
    }

    void TaskFailed(ITask* task) override
    {
        if (!failedHandler) ASSERT("taskFailed undefined");
        task->failed = 1;
        (owner->*failedHandler)(static_cast<Task*>(task));
    }

    void TaskProgress(ITask* task, unsigned value) override
    {
        if (progress) (owner->*progress)(static_cast<Task*>(task), value);
    }

private:
    Owner* owner;
    Handler complete;
    Handler failedHandler;
    ProgressHandler progress;
};

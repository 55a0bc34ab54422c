#pragma once
// Worker threads of STask bodies. A thread runs one body, then sleeps until it is handed the
// next task or told to end; the STaskContext pools idle threads for reuse.
#include <pthread.h>

#include "sdk/common/base/types.h"
#include "sdk/common/loop/vstd_list.h"

class STask;

class STaskThread : public vstd::listElement<STaskThread> {
public:
    // Loop thread: runs task's body on this (idle) thread.
    virtual void startTask(STask* task) = 0;
    // Worker thread: sleeps until Signal (bodies that serve a queue use it).
    virtual void Wait() = 0;
    virtual void Signal() = 0;
};

class STaskLinuxThread : public STaskThread {
public:
    // Attaches the thread to task and starts it on task's body. Check Started().
    explicit STaskLinuxThread(STask* task);
    // Ends and joins the thread, then leaves its list.
    ~STaskLinuxThread() override;

    void startTask(STask* task) override;
    void Wait() override;
    void Signal() override;
    // False when the thread could not be created.
    bool Started() const { return started; }

private:
    static void* ThreadMain(void* self);
    void Main();

    pthread_t handle;
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    STask* task;
    // Kept apart: a Signal meant for the body's Wait must neither be taken for the next task
    // (the body would run again) nor be wiped out by the start of the run it was meant for.
    byte taskRequest;  // startTask or the destructor handed over work
    byte runRequest;   // Signal for Wait
    byte exitRequest;
    bool started;
};

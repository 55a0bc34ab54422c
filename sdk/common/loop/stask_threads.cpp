#include "sdk/common/loop/stask_threads.h"

#include "sdk/common/log/debug_assert.h"
#include "sdk/common/loop/stask.h"

STaskLinuxThread::STaskLinuxThread(STask* firstTask)
    : task(firstTask), taskRequest(0), runRequest(0), exitRequest(0), started(false)
{
    if (!firstTask) ASSERT("STaskLinuxThread::STaskLinuxThread no user");
    pthread_mutex_init(&mutex, nullptr);
    pthread_cond_init(&cond, nullptr);
    // Attached before the thread exists, so the body sees its thread.
    firstTask->thread = this;
    started = pthread_create(&handle, nullptr, ThreadMain, this) == 0;
}

STaskLinuxThread::~STaskLinuxThread()
{
    if (started) {
        pthread_mutex_lock(&mutex);
        taskRequest = 1;
        exitRequest = 1;
        pthread_cond_signal(&cond);
        pthread_mutex_unlock(&mutex);
        pthread_join(handle, nullptr);
    }
    pthread_cond_destroy(&cond);
    pthread_mutex_destroy(&mutex);
}

void* STaskLinuxThread::ThreadMain(void* self)
{
    static_cast<STaskLinuxThread*>(self)->Main();
    return nullptr;
}

void STaskLinuxThread::Main()
{
    pthread_mutex_lock(&mutex);
    for (;;) {
        STask* current = task;
        pthread_mutex_unlock(&mutex);
        current->SStart();
        pthread_mutex_lock(&mutex);
        while (!taskRequest) pthread_cond_wait(&cond, &mutex);
        taskRequest = 0;
        if (exitRequest) break;
    }
    pthread_mutex_unlock(&mutex);
}

void STaskLinuxThread::startTask(STask* next)
{
    if (!next) ASSERT("STaskLinuxThread::startTask no user");
    pthread_mutex_lock(&mutex);
    task = next;
    runRequest = 0;  // a signal left over from the previous body is not for this one
    taskRequest = 1;
    pthread_cond_signal(&cond);
    pthread_mutex_unlock(&mutex);
}

void STaskLinuxThread::Signal()
{
    pthread_mutex_lock(&mutex);
    runRequest = 1;
    pthread_cond_signal(&cond);
    pthread_mutex_unlock(&mutex);
}

void STaskLinuxThread::Wait()
{
    pthread_mutex_lock(&mutex);
    while (!runRequest) pthread_cond_wait(&cond, &mutex);
    runRequest = 0;
    pthread_mutex_unlock(&mutex);
}

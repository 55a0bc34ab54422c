#pragma once
// The loop lock. Not recursive, and it may be released by another thread than the one that took
// it (a loop can be built on one thread and run on another), which a mutex does not allow: a
// binary semaphore does.
#include <semaphore.h>

class IoMuxLock {
public:
    IoMuxLock();
    ~IoMuxLock();
    IoMuxLock(const IoMuxLock&) = delete;
    IoMuxLock& operator=(const IoMuxLock&) = delete;
    void Lock();
    void Unlock();

private:
    sem_t sem;
};

#pragma once
// A resolver thread: serves the lookups of one Dns at a time (its owner) in order, one blocking
// call at a time. Its two queues and flags are shared with the owner's loop thread under its
// mutex, which is never held during the blocking call; a finished lookup is announced by one
// byte on the owner's pipe.
#include <pthread.h>

#include "sdk/common/base/types.h"
#include "sdk/common/loop/vstd_list.h"

class Dns;
class DnsLookup;
class IoMux;

class DnsThread : public vstd::listElement<DnsThread> {
public:
    explicit DnsThread(IoMux* iomux);
    // Stops and joins the thread. An owner still attached gets its unanswered lookups posted
    // and loses the thread.
    ~DnsThread() override;

    // Loop thread. wakeFd: the owner's pipe, -1 for none.
    void SetOwner(Dns* owner, int wakeFd);
    Dns* Owner() const { return owner; }
    // Queues a lookup; the thread starts it in turn.
    void Append(DnsLookup* job);
    // Takes the oldest finished lookup, null when none.
    DnsLookup* TakeFinished();
    // A finished lookup past its deadline, or else a waiting one (the one in progress: a copy,
    // the original abandoned), answered as timed out. Null when nothing is due at now.
    DnsLookup* TakeDue(u32 now, bool* finished);
    // Milliseconds from now to the earliest deadline (the abandoned lookup left out): at
    // least 1, 0x3fffffff when there is none.
    unsigned NextTimeout(u32 now);

private:
    void Lock() { pthread_mutex_lock(&mutex); }
    void Unlock() { pthread_mutex_unlock(&mutex); }
    DnsLookup* TakeDueLocked(u32 now, bool* finished);
    static void* ThreadMain(void* self);
    void Run();
    void FailInit(const char* what, int error);

    IoMux* iomux;
    pthread_t thread;
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    DnsLookup* jobHead = nullptr;   // the head is the one in progress
    DnsLookup* jobTail = nullptr;
    DnsLookup* doneHead = nullptr;
    DnsLookup* doneTail = nullptr;
    bool running = true;
    bool abandoned = false;         // the head is no longer awaited
    Dns* owner = nullptr;
    int wakeFd = -1;
};

#include "sdk/common/dns/dns_thread.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "sdk/common/dns/dns_backend.h"
#include "sdk/common/dns/dns_lookup.h"
#include "sdk/common/dns/dns_resolver.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/log/debug_assert.h"

DnsThread::DnsThread(IoMux* loop) : iomux(loop)
{
    int e = pthread_mutex_init(&mutex, nullptr);
    if (e) FailInit("mutex", e);
    e = pthread_cond_init(&cond, nullptr);
    if (e) FailInit("cond", e);
    e = pthread_create(&thread, nullptr, ThreadMain, this);
    if (e) FailInit("DNS thread", e);
}

void DnsThread::FailInit(const char* what, int error)
{
    char text[96];
    snprintf(text, sizeof(text), "Dns::Dns(): Initialization of %s failed", what);
    if (theDebug) theDebug->Printf("%s (%u : %s)", text, (unsigned)error, strerror(error));
    DebugAssert(text, __func__, __LINE__);
}

DnsThread::~DnsThread()
{
    Lock();
    running = false;
    pthread_cond_signal(&cond);
    Unlock();
    pthread_join(thread, nullptr);
    if (owner) {
        while (DnsLookup* job = TakeFinished()) owner->PostLookup(job);
        if (abandoned && jobHead) {
            DnsLookup* head = jobHead;
            jobHead = head->next;
            delete head;
            abandoned = false;
        }
        while (DnsLookup* job = jobHead) {
            jobHead = job->next;
            job->next = nullptr;
            owner->PostLookup(job);
        }
        jobTail = nullptr;
        owner->ThreadLost();
    }
    while (DnsLookup* job = jobHead) {  // only an abandoned one is left without an owner
        jobHead = job->next;
        delete job;
    }
    pthread_cond_destroy(&cond);
    pthread_mutex_destroy(&mutex);
}

void DnsThread::SetOwner(Dns* o, int fd)
{
    Lock();
    owner = o;
    wakeFd = fd;
    Unlock();
}

void DnsThread::Append(DnsLookup* job)
{
    Lock();
    job->next = nullptr;
    if (jobTail) jobTail->next = job;
    else jobHead = job;
    jobTail = job;
    pthread_cond_signal(&cond);
    Unlock();
}

DnsLookup* DnsThread::TakeFinished()
{
    Lock();
    DnsLookup* job = doneHead;
    if (job) {
        doneHead = job->next;
        if (!doneHead) doneTail = nullptr;
        job->next = nullptr;
    }
    Unlock();
    return job;
}

static bool Due(u32 deadline, u32 now)
{
    return (i32)(deadline - now) <= 0;
}

DnsLookup* DnsThread::TakeDue(u32 now, bool* finished)
{
    Lock();
    DnsLookup* job = TakeDueLocked(now, finished);
    Unlock();
    return job;
}

DnsLookup* DnsThread::TakeDueLocked(u32 now, bool* finished)
{
    *finished = false;
    DnsLookup* prev = nullptr;
    for (DnsLookup* job = doneHead; job; prev = job, job = job->next) {
        if (!Due(job->deadline, now)) continue;
        if (prev) prev->next = job->next;
        else doneHead = job->next;
        if (doneTail == job) doneTail = prev;
        job->next = nullptr;
        *finished = true;
        return job;
    }
    if (jobHead && !abandoned && Due(jobHead->deadline, now)) {
        // The call keeps running; the thread frees the original when it returns.
        abandoned = true;
        return jobHead->TimedOutCopy();
    }
    if (!jobHead) return nullptr;
    for (DnsLookup* prev = jobHead; prev->next; prev = prev->next) {
        DnsLookup* job = prev->next;
        if (!Due(job->deadline, now)) continue;
        prev->next = job->next;
        if (jobTail == job) jobTail = prev;
        job->next = nullptr;
        job->ipv4Errno = ETIMEDOUT;
        job->ipv6Errno = ETIMEDOUT;
        return job;
    }
    return nullptr;
}

unsigned DnsThread::NextTimeout(u32 now)
{
    const i32 none = 0x3fffffff;
    i32 best = none;
    Lock();
    for (DnsLookup* j = doneHead; j; j = j->next) {
        i32 d = (i32)(j->deadline - now);
        if (d < best) best = d;
    }
    for (DnsLookup* j = jobHead; j; j = j->next) {
        if (j == jobHead && abandoned) continue;
        i32 d = (i32)(j->deadline - now);
        if (d < best) best = d;
    }
    Unlock();
    return best < 1 ? 1 : (unsigned)best;
}

void* DnsThread::ThreadMain(void* self)
{
    static_cast<DnsThread*>(self)->Run();
    return nullptr;
}

void DnsThread::Run()
{
    // The answer is read into this buffer and copied under the mutex.
    static thread_local byte answer[4096];
    Lock();
    while (running) {
        while (running && !jobHead) pthread_cond_wait(&cond, &mutex);
        if (!running) break;
        DnsLookup* job = jobHead;
        const char* name = job->name;
        int type = job->queryType;
        Unlock();

        IDnsBackend* backend = DnsGetBackend();
        addrinfo* results = nullptr;
        int gaiError = 0, sysErrno = 0, answerLength = -1;
        if (type) {
            answerLength = backend->Query(name, type, answer, sizeof(answer));
        }
        else {
            gaiError = backend->GetAddrInfo(name, &results);
            if (gaiError == EAI_SYSTEM) sysErrno = errno;
        }

        Lock();
        if (!running) {
            if (results) freeaddrinfo(results);
            break;
        }
        jobHead = job->next;
        if (!jobHead) jobTail = nullptr;
        job->next = nullptr;
        if (abandoned) {
            abandoned = false;
            if (results) freeaddrinfo(results);
            delete job;
            continue;
        }
        job->results = results;
        job->gaiError = gaiError;
        job->ipv4GaiError = gaiError;
        job->ipv6GaiError = gaiError;
        job->ipv4Errno = sysErrno;
        job->ipv6Errno = sysErrno;
        if (type && answerLength >= 0) {
            if (answerLength > (int)sizeof(answer)) answerLength = sizeof(answer);
            memcpy(job->answer, answer, answerLength);
        }
        job->answerLength = answerLength;
        if (doneTail) doneTail->next = job;
        else doneHead = job;
        doneTail = job;
        // Written under the mutex: the owner cannot close the pipe meanwhile. The pipe does not
        // block; when it is full, a byte is already waiting.
        if (wakeFd >= 0) {
            byte b = 0;
            ssize_t n = write(wakeFd, &b, 1);
            (void)n;
        }
    }
    Unlock();
}

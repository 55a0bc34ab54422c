#pragma once
// The core-to-UI operation ring. The core thread (the only producer) posts an operation as its
// index in the operation table and typed arguments in 8-byte slots; the main thread (the only
// consumer, IosAsync) calls the operation's method on the target object that the first argument
// (an object id) names. The core wakes the main thread at most once per loop pass.
#include <atomic>
#include <initializer_list>

#include "client/ios/ios_async/ios_arg.h"
#include "client/ios/ios_async/ring_slots.h"

class IosAsync;

typedef void (*IosAsyncMethod)(void* target, IosAsync* async);

struct tag_ios_async_handler {
    const char* name;
    const char* signature;
    IosAsyncMethod method;  // resolved once by IosAsync before the core thread starts
};

// Core side.
struct AsyncQueue {
    const tag_ios_async_handler* table;
    u32 count;
    u32 freeIndex;
};

// Low 14 bits: the next slot to write (core) and to read (main thread); the producer index at
// the main thread's last wake-up (core).
extern std::atomic<u32> theAsyncProducer;
extern std::atomic<u32> theAsyncConsumer;
extern u32 theAsyncLastSignalled;

bool AsyncQueueInit(AsyncQueue* queue, const tag_ios_async_handler* table, u32 count);
// Posts one operation; false (with a log line) when the index is outside the table, the
// arguments do not match the signature or the ring has no room. The first argument of every
// signature is the target's object id.
bool AsyncQueuePost(AsyncQueue* queue, u32 op, std::initializer_list<IosArg> args);
bool AsyncQueuePost(AsyncQueue* queue, u32 op, const IosArg* args, size_t count);
// Once per loop pass: wakes the main thread when operations were posted since the last wake-up.
void AsyncQueueSignalIfNew();
// Asks the main thread, without waiting, to drain the ring.
void AsyncQueueSignal();

// What the main thread's receiver of the operations provides.
class UIosAsyncSignal {
public:
    // Called on the main thread after a wake-up: drains the ring.
    virtual void IosAsyncSignalHandler(IosAsync* async) = 0;
    // The target object of an object id.
    virtual void* IosAsyncGetIdObj(int id) = 0;
    // The method of a "name:" selector, null when the receiver has none.
    virtual IosAsyncMethod IosAsyncResolve(const char* selector) = 0;

protected:
    ~UIosAsyncSignal() = default;
};

// Main-thread side.
class IosAsync {
public:
    // Resolves every row's method; made before the core thread starts.
    IosAsync(tag_ios_async_handler* table, u32 count, UIosAsyncSignal* signal);
    ~IosAsync();

    // Runs the next operation's method; false when the ring is empty. An index outside the
    // table ends the process.
    bool Dequeue();
    bool GetBool();
    int GetInt();
    // The text leaves the ring: the caller frees it with free(). Null for a null text.
    char* GetString();
    // With claim the caller owns (and frees) the copy; without, the ring frees it later.
    byte* GetByteArray(u32* len, bool claim);
    const void* GetMemory(u32* len);

    u32 QueuePos() const { return queuePos; }
    u32 LastHandler() const { return lastHandler; }

private:
    u64 Take();

    tag_ios_async_handler* table;
    u32 count;
    u32 lastHandler;
    u32 queuePos;
    UIosAsyncSignal* signal;
};

// Slot count of one argument letter on this ring.
u32 AsyncSlotsOfLetter(char letter);

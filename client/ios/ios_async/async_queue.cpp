#include "client/ios/ios_async/async_queue.h"

#include <cstdio>
#include <cstdlib>

#include "client/ios/ios_async/async_queue_testing.h"
#include "client/ios/ios_async/ios_fatal.h"
#include "client/ios/ios_async/ring_full_log.h"
#include "platform/log/platform_log.h"
#include "platform/main_queue/main_queue.h"

std::atomic<u32> theAsyncProducer{0};
std::atomic<u32> theAsyncConsumer{0};
u32 theAsyncLastSignalled = 0;

namespace {

u64* asyncRing = nullptr;
IosAsync* theIosAsync = nullptr;
UIosAsyncSignal* theIosAsyncSignal = nullptr;
RingFullLog asyncFull("Async");  // core thread only

u32 SlotsOf(const char* signature)
{
    u32 n = 1;
    for (const char* s = signature; *s; s++) n += AsyncSlotsOfLetter(*s);
    return n;
}

bool Matches(const char* signature, const IosArg* args, size_t count)
{
    const IosArg* a = args;
    const IosArg* end = args + count;
    for (const char* s = signature; *s; s++, a++) {
        if (a == end || a->kind != IosArgKindOf(*s)) return false;
        if (a->kind == IosArg::Kind::Memory && a->memory) return false;
    }
    return a == end;
}

void Reclaim(AsyncQueue* queue)
{
    u32 consumer = theAsyncConsumer.load(std::memory_order_acquire) & ringMask;
    while (queue->freeIndex != consumer) {
        u32 op = static_cast<u32>(asyncRing[queue->freeIndex]);
        queue->freeIndex = RingNext(queue->freeIndex, 1);
        for (const char* s = queue->table[op].signature; *s; s++) {
            if (*s == 'A' || *s == 'B') free(SlotPointer<void>(asyncRing[queue->freeIndex]));
            queue->freeIndex = RingNext(queue->freeIndex, AsyncSlotsOfLetter(*s));
        }
    }
}

}  // namespace

u32 AsyncSlotsOfLetter(char letter)
{
    return letter == 'B' || letter == 'M' ? 2 : 1;
}

bool AsyncQueueInit(AsyncQueue* queue, const tag_ios_async_handler* table, u32 count)
{
    queue->table = table;
    queue->count = count;
    queue->freeIndex = 0;
    if (!asyncRing) asyncRing = static_cast<u64*>(calloc(ringSlots, sizeof(u64)));
    theAsyncProducer.store(0);
    theAsyncConsumer.store(0);
    theAsyncLastSignalled = 0;
    return asyncRing != nullptr;
}

bool AsyncQueuePost(AsyncQueue* queue, u32 op, std::initializer_list<IosArg> args)
{
    return AsyncQueuePost(queue, op, args.begin(), args.size());
}

bool AsyncQueuePost(AsyncQueue* queue, u32 op, const IosArg* args, size_t count)
{
    if (op >= queue->count) {
        PlatformLog("Async operation %u outside the table of %u refused", op, queue->count);
        return false;
    }
    const char* signature = queue->table[op].signature;
    if (!Matches(signature, args, count)) {
        PlatformLog("Async %s: arguments do not match \"%s\", refused", queue->table[op].name, signature);
        return false;
    }
    Reclaim(queue);
    u32 producer = theAsyncProducer.load(std::memory_order_relaxed) & ringMask;
    if (!RingHasRoom(queue->freeIndex, producer, SlotsOf(signature))) {
        asyncFull.Refused(queue->table[op].name);
        return false;
    }
    asyncFull.Taken();
    u32 at = producer;
    auto put = [&](u64 v) {
        asyncRing[at] = v;
        at = RingNext(at, 1);
    };
    put(op);
    const IosArg* a = args;
    for (const char* s = signature; *s; s++, a++) {
        switch (a->kind) {
        case IosArg::Kind::Text: put(PointerSlot(a->text ? RingCopy(a->text, strlen(a->text) + 1) : nullptr)); break;
        case IosArg::Kind::Bytes: {
            void* copy = RingCopy(a->data, a->len);
            put(PointerSlot(copy));
            put(copy ? a->len : 0);
            break;
        }
        case IosArg::Kind::Memory:
            put(PointerSlot(a->data));
            put(a->len);
            break;
        case IosArg::Kind::Flag:
        case IosArg::Kind::Int: put(static_cast<u32>(a->value)); break;
        }
    }
    theAsyncProducer.store(at, std::memory_order_release);
    return true;
}

void AsyncQueueSignalIfNew()
{
    u32 producer = theAsyncProducer.load(std::memory_order_relaxed) & ringMask;
    if (producer == theAsyncLastSignalled) return;
    theAsyncLastSignalled = producer;
    AsyncQueueSignal();
}

void AsyncQueueSignal()
{
    PlatformMainQueueAsync([] {
        if (theIosAsyncSignal && theIosAsync) theIosAsyncSignal->IosAsyncSignalHandler(theIosAsync);
    });
}

IosAsync::IosAsync(tag_ios_async_handler* table, u32 count, UIosAsyncSignal* signal)
    : table(table), count(count), lastHandler(0), queuePos(0), signal(signal)
{
    char selector[128];
    for (u32 i = 0; i < count; i++) {
        snprintf(selector, sizeof selector, "%s:", table[i].name);
        table[i].method = signal->IosAsyncResolve(selector);
    }
    theIosAsync = this;
    theIosAsyncSignal = signal;
}

IosAsync::~IosAsync()
{
    if (theIosAsync == this) {
        theIosAsync = nullptr;
        theIosAsyncSignal = nullptr;
    }
}

u64 IosAsync::Take()
{
    u64 v = asyncRing[queuePos & ringMask];
    queuePos = RingNext(queuePos, 1);
    return v;
}

bool IosAsync::Dequeue()
{
    u32 consumer = theAsyncConsumer.load(std::memory_order_relaxed);
    u32 producer = theAsyncProducer.load(std::memory_order_acquire);
    if (((consumer ^ producer) & ringMask) == 0) return false;
    queuePos = consumer & ringMask;
    u32 op = static_cast<u32>(Take());
    if (op >= count)
        IosFatal("FATAL %s,%i: %s", "IosAsync", __LINE__, lastHandler < count ? table[lastHandler].name : "");
    lastHandler = op;
    u32 end = queuePos;
    for (const char* s = table[op].signature; *s; s++) end = RingNext(end, AsyncSlotsOfLetter(*s));
    int id = table[op].signature[0] ? GetInt() : 0;
    if (table[op].method) table[op].method(signal->IosAsyncGetIdObj(id), this);
    // The next operation starts where the signature says, whatever the method read.
    theAsyncConsumer.store((consumer & ~ringMask) | end, std::memory_order_release);
    return true;
}

bool IosAsync::GetBool()
{
    return (Take() & 0xff) != 0;
}

int IosAsync::GetInt()
{
    return static_cast<int>(static_cast<u32>(Take()));
}

char* IosAsync::GetString()
{
    u64& slot = asyncRing[queuePos & ringMask];
    char* text = SlotPointer<char>(slot);
    slot = 0;
    queuePos = RingNext(queuePos, 1);
    return text;
}

byte* IosAsync::GetByteArray(u32* len, bool claim)
{
    u64& slot = asyncRing[queuePos & ringMask];
    byte* data = SlotPointer<byte>(slot);
    if (claim) slot = 0;
    queuePos = RingNext(queuePos, 1);
    *len = static_cast<u32>(Take());
    return data;
}

const void* IosAsync::GetMemory(u32* len)
{
    const void* p = SlotPointer<const void>(Take());
    *len = static_cast<u32>(Take());
    return p;
}

u64* AsyncRingSlots()
{
    return asyncRing;
}

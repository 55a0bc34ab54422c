#include "client/ios/ios_async/event_queue.h"

#include <cstdlib>

#include "client/ios/ios_async/bridge_words.h"
#include "client/ios/ios_async/ios_fatal.h"
#include "client/ios/ios_async/ios_memory.h"
#include "client/ios/ios_async/signal_pipe.h"
#include "platform/log/platform_log.h"

u64* theEventRing = nullptr;

u32 EventSlotsOfLetter(char letter)
{
    switch (letter) {
    case 'A': return 2;
    case 'B':
    case 'M': return 3;
    default: return 1;
    }
}

bool EventQueueInit(EventQueue* queue, const tag_ios_event_handler* table, u32 count)
{
    queue->table = table;
    queue->count = count;
    queue->readPosition = 0;
    queue->end = 0;
    return theEventRing != nullptr;
}

u32 EventQueueDispatchOne(EventQueue* queue)
{
    u32 at = MainAckFlags.load(std::memory_order_acquire) & ringMask;
    u32 handler = static_cast<u32>(theEventRing[at]);
    if (handler >= queue->count) IosFatal("FATAL event index %u at slot %u outside the table", handler, at);
    const tag_ios_event_handler& row = queue->table[handler];
    u32 end = RingNext(at, 1);
    for (const char* s = row.signature; *s; s++) end = RingNext(end, EventSlotsOfLetter(*s));
    queue->readPosition = RingNext(at, 1);
    queue->end = end;
    row.handler(queue);
    // The next event starts where the signature says, whatever the handler read.
    return end;
}

namespace {

u64 Take(EventQueue* queue)
{
    u64 v = theEventRing[queue->readPosition & ringMask];
    queue->readPosition = RingNext(queue->readPosition, 1);
    return v;
}

}  // namespace

const char* EventQueueGetText(EventQueue* queue)
{
    Take(queue);
    return SlotPointer<const char>(Take(queue));
}

const byte* EventQueueGetBytes(EventQueue* queue, u32* len)
{
    Take(queue);
    *len = static_cast<u32>(Take(queue));
    return SlotPointer<const byte>(Take(queue));
}

IIosMemory* EventQueueGetMemory(EventQueue* queue, const byte** bytes, u32* len)
{
    IIosMemory* mem = SlotPointer<IIosMemory>(Take(queue));
    *len = static_cast<u32>(Take(queue));
    *bytes = SlotPointer<const byte>(Take(queue));
    return mem;
}

bool EventQueueGetFlag(EventQueue* queue)
{
    return (Take(queue) & 0xff) != 0;
}

int EventQueueGetInt(EventQueue* queue)
{
    return static_cast<int>(static_cast<u32>(Take(queue)));
}

IosEvent::IosEvent(const tag_ios_event_handler* table, u32 count)
    : table(table), count(count), queueFree(0), ring(static_cast<u64*>(calloc(ringSlots, sizeof(u64))))
{
    MainWordsReset();
    theEventRing = ring;
}

IosEvent::~IosEvent()
{
    // Every copy still in the ring; the memory of events not dispatched is released here.
    u32 consumer = MainAckFlags.load(std::memory_order_acquire) & ringMask;
    u32 producer = MainRequestFlags.load(std::memory_order_relaxed) & ringMask;
    while (queueFree != producer) {
        bool consumed = RingUsed(queueFree, producer) > RingUsed(consumer, producer);
        u32 handler = static_cast<u32>(ring[queueFree]);
        if (handler >= count) break;
        queueFree = RingNext(queueFree, 1);
        for (const char* s = table[handler].signature; *s; s++) {
            if (*s == 'A' || *s == 'B') free(SlotPointer<void>(ring[queueFree]));
            if (*s == 'M' && !consumed && ring[queueFree]) SlotPointer<IIosMemory>(ring[queueFree])->Release();
            queueFree = RingNext(queueFree, EventSlotsOfLetter(*s));
        }
    }
    if (theEventRing == ring) theEventRing = nullptr;
    free(ring);
}

u32 IosEvent::SlotsOf(const char* signature)
{
    u32 n = 1;
    for (const char* s = signature; *s; s++) n += EventSlotsOfLetter(*s);
    return n;
}

void IosEvent::Reclaim()
{
    u32 consumer = MainAckFlags.load(std::memory_order_acquire) & ringMask;
    while (queueFree != consumer) {
        u32 handler = static_cast<u32>(ring[queueFree]);
        queueFree = RingNext(queueFree, 1);
        for (const char* s = table[handler].signature; *s; s++) {
            if (*s == 'A' || *s == 'B') free(SlotPointer<void>(ring[queueFree]));
            queueFree = RingNext(queueFree, EventSlotsOfLetter(*s));
        }
    }
}

bool IosEvent::Matches(const char* signature, std::initializer_list<IosArg> args) const
{
    const IosArg* a = args.begin();
    for (const char* s = signature; *s; s++, a++) {
        if (a == args.end() || a->kind != IosArgKindOf(*s)) return false;
        if (a->kind == IosArg::Kind::Memory && !a->memory && a->data) return false;
    }
    return a == args.end();
}

void IosEvent::Put(u32& at, const char* signature, std::initializer_list<IosArg> args)
{
    auto put = [&](u64 v) {
        ring[at] = v;
        at = RingNext(at, 1);
    };
    const IosArg* a = args.begin();
    for (const char* s = signature; *s; s++, a++) {
        switch (a->kind) {
        case IosArg::Kind::Text: {
            void* copy = a->text ? RingCopy(a->text, strlen(a->text) + 1) : nullptr;
            put(PointerSlot(copy));
            put(PointerSlot(copy));
            break;
        }
        case IosArg::Kind::Bytes: {
            void* copy = RingCopy(a->data, a->len);
            put(PointerSlot(copy));
            put(copy ? a->len : 0);
            put(PointerSlot(copy));
            break;
        }
        case IosArg::Kind::Memory:
            put(PointerSlot(a->memory));
            put(a->memory ? a->memory->Length() : 0);
            put(PointerSlot(a->memory ? a->memory->Bytes() : nullptr));
            break;
        case IosArg::Kind::Flag:
        case IosArg::Kind::Int: put(static_cast<u32>(a->value)); break;
        }
    }
}

bool IosEvent::Enqueue(u32 handler, std::initializer_list<IosArg> args)
{
    std::lock_guard<std::mutex> g(lock);
    if (handler >= count) {
        PlatformLog("Event %u outside the table of %u refused", handler, count);
        return false;
    }
    const char* signature = table[handler].signature;
    if (!Matches(signature, args)) {
        PlatformLog("Event %u: arguments do not match \"%s\", refused", handler, signature);
        return false;
    }
    Reclaim();
    u32 producer = MainRequestFlags.load(std::memory_order_relaxed) & ringMask;
    if (!RingHasRoom(queueFree, producer, SlotsOf(signature))) {
        full.Refused(signature);
        return false;
    }
    full.Taken();
    u32 at = producer;
    ring[at] = handler;
    at = RingNext(at, 1);
    Put(at, signature, args);
    MainWordSetRingIndex(MainRequestFlags, at);
    MainThreadWake();
    return true;
}

#pragma once
// The UI-to-core event ring. One producer at a time (IosEvent, under its lock) writes an event
// as its handler index and typed arguments in 8-byte slots, publishes the producer index in
// bits 0-13 of MainRequestFlags and wakes the core; the core (EventQueue) runs the handler of
// each event and acknowledges the consumer index in bits 0-13 of MainAckFlags, after which the
// producer frees the event's copies.
#include <initializer_list>
#include <mutex>

#include "client/ios/ios_async/ios_arg.h"
#include "client/ios/ios_async/ring_full_log.h"
#include "client/ios/ios_async/ring_slots.h"

class IIosMemory;
struct EventQueue;

struct tag_ios_event_handler {
    void (*handler)(EventQueue* queue);
    const char* signature;
};

// Core side.
struct EventQueue {
    const tag_ios_event_handler* table;
    u32 count;
    u32 readPosition;
    u32 end;  // the slot after the running event, from its signature
};

bool EventQueueInit(EventQueue* queue, const tag_ios_event_handler* table, u32 count);
// Runs the handler of the event at the consumer index and returns the index after the event.
// An index outside the table ends the process (the producer never writes one).
u32 EventQueueDispatchOne(EventQueue* queue);

// Argument readers of a running handler, in signature order.
const char* EventQueueGetText(EventQueue* queue);
const byte* EventQueueGetBytes(EventQueue* queue, u32* len);
// The handler owns the returned object and releases it.
IIosMemory* EventQueueGetMemory(EventQueue* queue, const byte** bytes, u32* len);
bool EventQueueGetFlag(EventQueue* queue);
int EventQueueGetInt(EventQueue* queue);

// UI side.
class IosEvent {
public:
    // Zeroes the bridge words; the ring lives as long as the object.
    IosEvent(const tag_ios_event_handler* table, u32 count);
    ~IosEvent();

    // Posts one event; false (with a log line) when the index is outside the table, the
    // arguments do not match the signature, or the ring has no room. Any thread.
    bool Enqueue(u32 handler, std::initializer_list<IosArg> args);

    // Held by every producer around its whole post; the UI also holds it while it closes the
    // wake-up pipe, so no producer writes a closed descriptor.
    std::mutex& Lock() { return lock; }
    u32 FreeIndex() const { return queueFree; }
    // Frees what the core has consumed; the producer does it before every post.
    void Reclaim();

private:
    bool Matches(const char* signature, std::initializer_list<IosArg> args) const;
    static u32 SlotsOf(const char* signature);
    void Put(u32& at, const char* signature, std::initializer_list<IosArg> args);

    const tag_ios_event_handler* table;
    u32 count;
    u32 queueFree;
    u64* ring;
    std::mutex lock;
    RingFullLog full{"Event"};
};

// Slot count of one argument letter on this ring.
u32 EventSlotsOfLetter(char letter);
// The ring's slots, shared by the producer and the consumer.
extern u64* theEventRing;

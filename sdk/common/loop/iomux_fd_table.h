#pragma once
// The descriptor table of an IoMux: parallel arrays indexed by slot, handed to poll() as they
// are. A removed descriptor leaves a hole that is never dispatched again; holes are squeezed out
// before the next poll() only when registrations changed.
#include <poll.h>

#include "sdk/common/base/types.h"

class UIoContext;

class IoMuxFdTable {
public:
    static const int capacity = 2000;
    static const int defaultLimit = 500;

    IoMuxFdTable();

    // False when there is no slot left (the context stays unregistered).
    bool Add(int fd, UIoContext* ctx, bool notifyWrite);
    // Turns the context's slot into a hole; false when it has none.
    bool Remove(UIoContext* ctx);
    // One-shot arming: adds the wanted events and marks the slot one-shot.
    void Arm(UIoContext* ctx, bool read, bool write);
    // Squeezes out holes and puts slots without wanted events behind the polled ones.
    void Prepare();
    // Reports the returned events of the polled slots to their contexts, in slot order, and
    // returns every event bit seen.
    short Dispatch();
    // Another kind of activity happened: writable descriptors may report 8 more times.
    void RearmWrites();
    // The limit for a configured maxFd (0: keep the default).
    static int LimitFor(int configured);

    struct pollfd* PollRecords() { return polls; }
    int PolledCount() const { return polledCount; }

    int registeredCount;  // registered descriptors + 1; compared with limit
    int limit;

private:
    static const short writeReports = 9;
    int SlotOf(const UIoContext* ctx) const;

    int endIndex;     // slots 0 .. endIndex-1 hold live entries and holes
    int liveCount;    // live entries at the last compaction minus the removals since
    int polledCount;  // leading slots handed to poll()
    i16 writeCountdown[capacity];
    byte oneShot[capacity];
    UIoContext* contexts[capacity + 1];  // null marks a hole; one more for the search sentinel
    struct pollfd polls[capacity + 1];
};

#pragma once
// Stand-in for the main dispatch queue: calls enqueued from any thread run later, one after the
// other in the order they were enqueued, on the thread that drains the queue (the application's
// main thread; a test drains it itself).
#include <cstddef>
#include <functional>

// Enqueues the call and returns at once.
void PlatformMainQueueAsync(std::function<void()> call);
// Runs every call enqueued so far (and those they enqueue); returns how many ran.
size_t PlatformMainQueueDrain();
// Calls waiting.
size_t PlatformMainQueuePending();
// A descriptor that is readable once a call has been enqueued since the last drain (created on
// the first request and kept for the process's life); the main run loop polls it. -1 when it
// cannot be created.
int PlatformMainQueueWakeFd();

// Both rings across two threads at full speed (HUBLIO_RING_SECONDS, 1 s here; 10 s under
// ThreadSanitizer): every post arrives once, in order, with its arguments; the consumer pauses
// now and then so that the ring fills, refuses, and takes posts again.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "client/ios/ios_async/async_queue.h"
#include "client/ios/ios_async/bridge_words.h"
#include "client/ios/ios_async/event_queue.h"
#include "client/ios/ios_async/main_requests.h"
#include "client/ios/ios_async/signal_pipe.h"
#include "platform/main_queue/main_queue.h"
#include "test/client/ios/ios_async/ring_test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// Checks each arrival against the sequence it should continue.
struct Arrivals {
    u32 next = 0;
    u32 wrong = 0;
    void Take(u32 seq, const char* text, u32 len, const byte* bytes)
    {
        std::string expect = std::to_string(seq);
        bool ok = seq == next && text && expect == text && len == seq % 64 &&
                  (len == 0 || (bytes && bytes[0] == static_cast<byte>(seq) && bytes[len - 1] == static_cast<byte>(seq)));
        if (!ok) wrong++;
        next = seq + 1;
    }
};

Arrivals eventArrivals;

void OnStressEvent(EventQueue* q)
{
    u32 seq = static_cast<u32>(EventQueueGetInt(q));
    const char* text = EventQueueGetText(q);
    u32 len;
    const byte* bytes = EventQueueGetBytes(q, &len);
    eventArrivals.Take(seq, text, len, bytes);
}

const tag_ios_event_handler eventTable[] = {{OnStressEvent, "IAB"}, {nullptr, nullptr}};

class NoRequests : public UMainRequests {
    void MainNetworkReset() override {}
    void MainAudioSessionChange() override {}
};

// The consumer pauses every so many arrivals, long enough for the producer to fill the ring.
bool PauseNow(u32 taken)
{
    if (taken % 200000 != 199999) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return true;
}

TEST(RingStress, EventsFromTheUiReachTheCoreOnceInOrderWithTheirArguments)
{
    eventArrivals = Arrivals();
    IosEvent ui(eventTable, 1);
    ASSERT_TRUE(MainSignalPipeOpen());
    std::atomic<bool> producing{true};
    u32 posted = 0;
    // The core takes nothing until the ring has refused once, so that filling it does not depend on
    // how the two threads are scheduled.
    std::atomic<u32> refused{0};
    std::thread core([&] {
        EventQueue queue;
        EventQueueInit(&queue, eventTable, 1);
        NoRequests requests;
        pollfd pfd{MainSignalPipeReadFd(), POLLIN, 0};
        for (;;) {
            bool more = producing.load();
            poll(&pfd, 1, 10);
            byte b;
            while (read(pfd.fd, &b, 1) == 1) {}
            if (more && refused.load() == 0) continue;
            u32 before = eventArrivals.next;
            MainRequestTake(&queue, &requests);
            for (u32 t = before; t < eventArrivals.next; t++) PauseNow(t);
            if (!more && (MainRequestFlags.load() & mainRingMask) == (MainAckFlags.load() & mainRingMask)) break;
        }
    });
    byte data[64];
    auto end = Clock::now() + std::chrono::duration<double>(RingStressSeconds());
    while (Clock::now() < end || refused.load() == 0) {
        for (int burst = 0; burst < 1000; burst++) {
            std::string text = std::to_string(posted);
            memset(data, static_cast<byte>(posted), sizeof data);
            if (ui.Enqueue(0, {IosArg::Int(static_cast<int>(posted)), IosArg::Text(text.c_str()),
                               IosArg::Bytes(data, posted % 64)}))
                posted++;
            else
                refused++;
        }
    }
    producing = false;
    MainThreadWake();
    core.join();
    MainSignalPipeClose();
    EXPECT_EQ(eventArrivals.next, posted);
    EXPECT_EQ(eventArrivals.wrong, 0u);
    EXPECT_GT(refused.load(), 0u);
    RecordProperty("events", static_cast<int>(posted));
}

Arrivals opArrivals;

class StressReceiver : public UIosAsyncSignal {
public:
    void IosAsyncSignalHandler(IosAsync* async) override
    {
        while (async->Dequeue()) PauseNow(opArrivals.next);
    }
    void* IosAsyncGetIdObj(int id) override { return this; }
    IosAsyncMethod IosAsyncResolve(const char* selector) override { return Op; }
    static void Op(void*, IosAsync* a)
    {
        u32 seq = static_cast<u32>(a->GetInt());
        char* text = a->GetString();
        u32 len;
        byte* bytes = a->GetByteArray(&len, seq % 2 == 0);
        opArrivals.Take(seq, text, len, bytes);
        free(text);
        if (seq % 2 == 0) free(bytes);
    }
};

TEST(RingStress, OperationsFromTheCoreReachTheMainThreadOnceInOrderWithTheirArguments)
{
    opArrivals = Arrivals();
    tag_ios_async_handler table[] = {{"op", "IIAB", nullptr}, {nullptr, nullptr, nullptr}};
    StressReceiver receiver;
    IosAsync async(table, 1, &receiver);
    AsyncQueue queue;
    ASSERT_TRUE(AsyncQueueInit(&queue, table, 1));
    std::atomic<bool> producing{true};
    std::atomic<u32> posted{0};
    std::atomic<u32> refused{0};  // the main thread takes nothing until the ring has refused once
    std::thread core([&] {
        byte data[64];
        u32 seq = 0;
        auto end = Clock::now() + std::chrono::duration<double>(RingStressSeconds());
        while (Clock::now() < end || refused.load() == 0) {
            for (int pass = 0; pass < 1000; pass++) {
                std::string text = std::to_string(seq);
                memset(data, static_cast<byte>(seq), sizeof data);
                if (AsyncQueuePost(&queue, 0, {IosArg::Int(0), IosArg::Int(static_cast<int>(seq)),
                                               IosArg::Text(text.c_str()), IosArg::Bytes(data, seq % 64)}))
                    seq++;
                else
                    refused++;
                AsyncQueueSignalIfNew();
            }
        }
        posted = seq;
        producing = false;
    });
    while (producing.load() || opArrivals.next < posted.load()) {
        if (producing.load() && refused.load() == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            continue;
        }
        if (!PlatformMainQueueDrain()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    core.join();
    // Frees what the main thread took last.
    AsyncQueuePost(&queue, 0, {IosArg::Int(0), IosArg::Int(static_cast<int>(posted.load())), IosArg::Text(""),
                               IosArg::Bytes(nullptr, 0)});
    PlatformMainQueueDrain();
    while (async.Dequeue()) {}
    EXPECT_EQ(opArrivals.next, posted.load() + 1);
    EXPECT_EQ(opArrivals.wrong, 1u);  // the last, freeing post has an empty text
    EXPECT_GT(refused.load(), 0u);
}

}  // namespace

#pragma once
// Doubles shared by the socket tests: a user that records every callback, and a loop that runs
// a script of steps (wait for a condition, then act) and ends after the last step.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/socket/socket.h"
#include "test/sdk/common/loop/loop_fixture.h"
#include "test/sdk/common/loop/no_result_inside_call.h"

struct SocketEvent {
    std::string kind;  // connect bind listen accept shutdown send recv recvfrom canceled
    ISocket* socket = nullptr;
    std::string text;
    u16 port = 0;
    unsigned reason = 0;
    void* buf = nullptr;
    size_t len = 0;
    byte addr[16] = {};
};

class RecordingUser : public USocket {
public:
    void SocketConnectComplete(ISocket* s) override { Add({"connect", s}); }
    void SocketBindResult(ISocket* s, const char* a, u16 p) override
    {
        SocketEvent e{"bind", s};
        e.text = a ? a : "(null)";
        e.port = p;
        Add(e);
    }
    void SocketListenResult(ISocket* s, const char* a, u16 p) override
    {
        SocketEvent e{"listen", s};
        e.text = a ? a : "(null)";
        e.port = p;
        Add(e);
    }
    void SocketAcceptComplete(ISocket* s) override { Add({"accept", s}); }
    void SocketShutdown(ISocket* s, shutdownReason r) override
    {
        SocketEvent e{"shutdown", s};
        e.reason = r;
        Add(e);
    }
    void SocketSendResult(ISocket* s) override { Add({"send", s}); }
    void SocketRecvResult(ISocket* s, void* b, size_t n) override
    {
        SocketEvent e{"recv", s};
        e.buf = b;
        e.len = n;
        Add(e);
    }
    void SocketRecvFromResult(ISocket* s, void* b, size_t n, const byte* a, u16 p) override
    {
        SocketEvent e{"recvfrom", s};
        e.buf = b;
        e.len = n;
        e.port = p;
        memcpy(e.addr, a, 16);
        Add(e);
    }
    void SocketRecvCanceled(ISocket* s, void* b) override
    {
        SocketEvent e{"canceled", s};
        e.buf = b;
        Add(e);
    }

    int Count(const std::string& kind) const
    {
        int n = 0;
        for (const SocketEvent& e : events) n += e.kind == kind;
        return n;
    }
    const SocketEvent* Last(const std::string& kind) const
    {
        for (size_t i = events.size(); i-- > 0;)
            if (events[i].kind == kind) return &events[i];
        return nullptr;
    }
    std::vector<std::string> Kinds() const
    {
        std::vector<std::string> k;
        for (const SocketEvent& e : events) k.push_back(e.kind);
        return k;
    }

    std::vector<SocketEvent> events;
    // Runs after the event is recorded, inside the callback.
    std::function<void(const SocketEvent&)> onEvent;
    // The test's own calls go through calls.Call: callbacks must never come from inside them.
    NoResultInsideCall calls;

private:
    void Add(const SocketEvent& e)
    {
        calls.Result(e.kind);
        events.push_back(e);
        if (onEvent) onEvent(events.back());
    }
};

class TestLog : public IInstanceLog {
public:
    explicit TestLog(u64 flags = 0) { logFlags = flags; }
    const char* GetAppName() override { return "test"; }
    const char* GetAppDomain() override { return ""; }
};

// Runs steps on the loop thread: each waits until its condition holds (checked every
// millisecond), then acts. The loop ends after the last step; a step that waits longer than the
// time limit fails the test instead of hanging it.
class SocketScript : public UTimer {
public:
    struct Step {
        std::function<bool()> until;
        std::function<void()> act;
    };

    explicit SocketScript(IoMux* mux, unsigned seconds = 20) : mux(mux), tick(mux, this), limitMs(seconds * 1000) {}

    SocketScript& Then(std::function<void()> act) { return When(nullptr, std::move(act)); }
    SocketScript& When(std::function<bool()> until, std::function<void()> act)
    {
        steps.push_back({std::move(until), std::move(act)});
        return *this;
    }
    // Runs the loop until the last step has acted; false when the time limit ran out.
    bool Run()
    {
        tick.Start(0);
        mux->Run();
        return !timedOut;
    }
    size_t StepsDone() const { return next; }

    void TimerOnTimeout(ITimer*) override
    {
        while (next < steps.size() && (!steps[next].until || steps[next].until())) {
            waitedMs = 0;
            if (steps[next].act) steps[next++].act();
            else next++;
        }
        if (next == steps.size() || waitedMs++ > limitMs) {
            timedOut = next < steps.size();
            if (timedOut) fprintf(stderr, "SocketScript: step %zu did not come\n", next);
            mux->Shutdown();
            return;
        }
        tick.Start(1);
    }

private:
    IoMux* mux;
    ITimer tick;
    std::vector<Step> steps;
    size_t next = 0;
    unsigned waitedMs = 0;
    unsigned limitMs;
    bool timedOut = false;
};

// Connects on the loop and expects SocketShutdown with the reason as the only answer, never
// from inside Connect.
inline void ExpectConnectEndsWith(IoMux* mux, ISocket* s, RecordingUser& user, const std::string& address,
                                  unsigned reason)
{
    SocketScript script(mux);
    script.Then([&] {
        user.calls.Call([&] { s->Connect(address.c_str(), nullptr); });
    });
    script.When([&] { return user.Count("shutdown"); }, [] {});
    ASSERT_TRUE(script.Run());
    EXPECT_TRUE(user.calls.NoneInside());
    EXPECT_EQ(user.Kinds(), std::vector<std::string>{"shutdown"});
    EXPECT_EQ(user.events[0].reason, reason);
}

// A loop, the sockets a test made with the provider and the descriptors it keeps, all freed
// after the test, once the sockets have left the loop idle; Reset starts over with a fresh loop.
template <class Provider>
class SocketTestBase : public LoopTest {
protected:
    void TearDown() override
    {
        ExpectLoopIdle();
        Clear();
        LoopTest::TearDown();
        for (int fd : fds) close(fd);
    }
    void Clear()
    {
        for (ISocket* s : sockets) delete s;
        sockets.clear();
    }
    void Reset()
    {
        ExpectLoopIdle();
        Clear();
        delete mux;
        mux = IoMux::Create(false, 0, false);
    }
    ISocket* Create(RecordingUser* user, bool ipv6 = false)
    {
        ISocket* s = provider.CreateSocket(mux, user, &log, ipv6, nullptr);
        sockets.push_back(s);
        return s;
    }
    int Keep(int fd)
    {
        fds.push_back(fd);
        return fd;
    }

    Provider provider;
    TestLog log{0};
    std::vector<ISocket*> sockets;
    std::vector<int> fds;
};

#pragma once
// Two agents on a network of the test: 127.0.0.2 (a) and 127.0.0.3 (b), their datagrams handed
// over by the test (or dropped by its filter), their timers fired on the test's clock, and the
// results they post run on the test's loop.
#include <functional>
#include <string>
#include <vector>

#include "sdk/common/loop/iomux.h"
#include "test/media/ice/ice_double.h"
#include "test/sdk/common/logged_lines.h"

class IceNet {
public:
    explicit IceNet(IoMux* mux)
        : mux(mux), a(mux, &now, "127.0.0.2", 4000, 4001), b(mux, &now, "127.0.0.3", 5000, 5001)
    {
        a.Credentials("ufragA", "passwordOfAgentA12345");
        b.Credentials("ufragB", "passwordOfAgentB67890");
    }

    // Host gathering on both, no STUN server and no relay; iceInitialize clears the credentials, so they are set again.
    void Gather(bool rtcp, int hostType = 0)
    {
        for (IceDouble* x : {&a, &b}) {
            static const byte fingerprint[4] = {1, 2, 3, 4};
            x->iceInitialize(rtcp, fingerprint, sizeof(fingerprint));
            x->iceHostAddr(x->localAddr, hostType);
            static const byte none[16] = {};
            x->GatheringRelayFinished(none, 0, 0, 0, none, 0, none, 0, 0);
        }
        a.Credentials("ufragA", "passwordOfAgentA12345");
        b.Credentials("ufragB", "passwordOfAgentB67890");
        RunPosted();
    }

    // The record x hands to its peer.
    static IceCandidateRecord RecordOf(const IceDouble& x) { return x.Local(); }

    void RunPosted()
    {
        for (int i = 0; i < 100 && runPosted && mux->HasQueuedCalls(); i++) mux->RunExecs();
        for (std::string& line : logged.Take()) lines.push_back(std::move(line));
    }

    // Hands every queued datagram to the agent it is addressed to, until none is left.
    void Deliver()
    {
        for (int round = 0; round < 1000; round++) {
            bool any = false;
            for (IceDouble* x : {&a, &b}) {
                IceDouble* y = x == &a ? &b : &a;
                std::vector<IceDatagram> batch;
                batch.swap(x->out);
                for (IceDatagram& d : batch) {
                    any = true;
                    delivered++;
                    if (drop && drop(*x, d)) continue;
                    if (memcmp(d.to.b, y->localAddr, 16)) continue;
                    bool rtcp = d.port == y->localRtcpPort;
                    if (!rtcp && d.port != y->localRtpPort) continue;
                    u16 fromPort = d.socket == &x->rtcpSocket ? x->localRtcpPort : x->localRtpPort;
                    y->iceStunRecv(rtcp ? &y->rtcpSocket : &y->rtpSocket, x->localAddr, fromPort, d.port, y->localAddr,
                                   d.data.data(), (int)d.data.size(), 0);
                }
            }
            if (!any) return;
        }
    }

    // Runs until done() holds (true) or no timer is due before limit ms on the clock (false).
    bool Run(const std::function<bool()>& done, long limit)
    {
        for (;;) {
            RunPosted();
            Deliver();
            RunPosted();
            if (done()) return true;
            long next = -1;
            for (IceDouble* x : {&a, &b})
                if (x->timerDue >= 0 && (next < 0 || x->timerDue < next)) next = x->timerDue;
            if (next < 0 || next > limit) return false;
            if (next > now) now = next;
            a.FireDue();
            b.FireDue();
        }
    }
    bool RunUntilConcluded(long limit = 60000)
    {
        return Run([&] { return a.connectedCalls > 0 && b.connectedCalls > 0; }, limit);
    }

    bool Logged(const std::string& part) const
    {
        for (const std::string& line : lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    IoMux* mux;
    long now = 0;
    LoggedLines logged;
    IceDouble a, b;
    std::function<bool(const IceDouble& from, const IceDatagram& d)> drop;
    std::vector<std::string> lines;
    int delivered = 0;
    bool runPosted = true;  // false holds the agents' posted results back
};

#pragma once
// The fixture of the tests against aioice: our agent on 127.0.0.2 (handed to it by the
// local-address stand-in), an aioice peer on 127.0.0.3, the two signalling over the peer's pipes,
// the loop run until both have an outcome.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/ice/ice.h"
#include "test/interop/media/ice/aioice_peer.h"
#include "test/interop/media/ice/ice_interop_fixture.h"
#include "test/interop/media/ice/loop_ice.h"
#include "test/sdk/common/socket/socket_test_util.h"

inline bool Has(const std::vector<std::string>& lines, const std::string& part)
{
    for (const std::string& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

class IceAioice : public IceInteropTest {
protected:

    // Our agent against an aioice peer started with args: connects with the peer's offer (spoiled
    // first by spoil, when given) and runs until both have an outcome. The peer's outcome line
    // lands in result.
    struct Options {
        unsigned seconds = 30;
        void (*spoil)(IceCandidateRecord&) = nullptr;       // the peer's offer, before we use it
        void (*spoilOffer)(IceCandidateRecord&) = nullptr;  // ours, before the peer gets it
        // The peer gets our offer as soon as we gathered; we connect right after answering its
        // first check with 487, before the peer's next check is read.
        bool offerBeforeConnect = false;
    };
    void Run(const std::vector<std::string>& args, bool controlling) { Run(args, controlling, Options()); }
    void Run(const std::vector<std::string>& args, bool controlling, const Options& o)
    {
        std::string address = IceLocalAddress();
        ASSERT_EQ(address, "127.0.0.2");
        PeerProcess peer(AioiceCommand(args));
        IceCandidateRecord remote;
        ASSERT_TRUE(ReadOffer(peer, &remote)) << "aioice gave no offer";
        if (o.spoil) o.spoil(remote);
        agent = new LoopIce(mux, address.c_str(), "hublioUfrag", "hublioPasswordOfTheIceTests");
        SocketScript script(mux, o.seconds);
        auto offer = [&] {
            IceCandidateRecord local = agent->Local();
            if (o.spoilOffer) o.spoilOffer(local);
            WriteOffer(peer, local);
        };
        if (o.offerBeforeConnect)
            agent->afterRecv = [&] {
                if (agent->conflictsSent && agent->State() == IceState::Gathered)
                    agent->Connect(&remote, controlling, false);
            };
        script.When([&] { return agent->bound; }, [&] { agent->Gather(); })
            .When([&] { return agent->initialized; },
                  [&] {
                      if (o.offerBeforeConnect) {
                          offer();
                          return;
                      }
                      agent->Connect(&remote, controlling, false);
                      offer();
                  })
            .When(
                [&] {
                    std::string line;
                    while (peer.ReadLine(&line, 0)) results.push_back(line);
                    return agent->concluded && results.size() >= expectedLines;
                },
                [&] { agent->Close(); })
            .When([&] { return agent->closed; }, nullptr);
        bool done = script.Run();
        for (std::string& line : logged.Take()) lines.push_back(line);
        verdict = agent->verdict;
        conflictsSent = agent->conflictsSent;
        conflictsReceived = agent->conflictsReceived;
        requestsAfterConclusion = agent->requestsAfterConclusion;
        unansweredChecks = agent->unansweredChecks;
        delete agent;
        agent = nullptr;
        ASSERT_TRUE(done) << "no outcome on both sides";
    }
    bool Connected(const std::string& line, const std::string& role)
    {
        return line.rfind("connected 127.0.0.3 ", 0) == 0 && line.find(" 127.0.0.2 ") != std::string::npos &&
               line.find(role) != std::string::npos;
    }

    LoopIce* agent = nullptr;
    int conflictsSent = 0, conflictsReceived = 0, requestsAfterConclusion = 0, unansweredChecks = 0;
    std::vector<std::string> results;
    std::vector<std::string> lines;
    size_t expectedLines = 1;
    IceVerdict verdict = {};
};

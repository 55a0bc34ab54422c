// The conference relay's receive path with three loopback peers of one conference, driven by a
// script: each step is one byte of operation, then its operands. Messages go to the relay as a
// peer's (any bytes, also malformed ones), time passes on a fake clock, peers stop or start
// answering, leave and join. Everything the relay and its tile senders send must be a message
// whose layout checks, and the relay must end with nothing left when every channel is gone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "sdk/common/loop/iomux.h"
#include "test/appsharing/relay/relay_peers.h"
#include "test/sdk/common/loop/loop_test_util.h"

namespace {

void CheckSent(const std::vector<RelayMessage>& seen)
{
    for (const RelayMessage& m : seen) {
        size_t failedAt = 0;
        if (CheckSharingMessage(m.bytes.data(), m.bytes.size(), &failedAt) != SharingCheck::Valid) abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static IoMux* mux = [] {
        IoMux* m = IoMux::Create(false, 0, false);
        return m;
    }();
    FakeClock clock;
    mux->SetClock(&clock);
    int conference = 0;
    u8 nextId = 0;
    RelaySettings settings;
    settings.nextSessionId = [&nextId] { return nextId++; };
    auto relay = std::make_unique<ConferenceRelay>(mux, settings, nullptr);
    std::vector<std::unique_ptr<RelayPeer>> peers;
    std::vector<bool> joined;
    for (const char* name : {"a", "b", "c"}) {
        peers.push_back(std::make_unique<RelayPeer>(name, &conference));
        peers.back()->remoteName = name;
        relay->ChannelAdded(peers.back().get());
        joined.push_back(true);
    }
    auto pump = [&] {
        for (int rounds = 0; rounds < 64; rounds++) {
            bool moved = false;
            for (size_t i = 0; i < peers.size(); i++) {
                if (!joined[i]) {
                    peers[i]->inbox.clear();
                    continue;
                }
                moved |= peers[i]->Answer(relay.get());
                CheckSent(peers[i]->seen);
                peers[i]->seen.clear();
            }
            if (!moved) break;
        }
    };
    size_t at = 0;
    while (at + 2 <= size) {
        u8 op = data[at] >> 4;
        size_t peer = (data[at] & 0x0f) % peers.size();
        u8 operand = data[at + 1];
        at += 2;
        RelayPeer* p = peers[peer].get();
        switch (op % 6) {
        case 0:
        case 1: {  // a message of operand bytes
            size_t n = operand < size - at ? operand : size - at;
            if (joined[peer]) relay->Conference(p, data + at, n);
            at += n;
            break;
        }
        case 2:  // time passes
            clock.Advance(operand);
            mux->RefreshClock();
            mux->FireTimers();
            break;
        case 3:  // answers lost or back
            p->ackSessions = operand & 1;
            p->ackInfo = operand & 2;
            p->ackDelivery = operand & 4;
            break;
        case 4:  // leaves or joins again
            if (joined[peer]) relay->ChannelRemoved(p);
            else relay->ChannelAdded(p);
            joined[peer] = !joined[peer];
            break;
        case 5:  // a delivery acknowledgement with any tag
            if (at + 4 <= size && joined[peer]) {
                relay->ForwardSctpAck(p, (u32)data[at] << 24 | (u32)data[at + 1] << 16 | (u32)operand << 8 | data[at + 2]);
            }
            at += 3;
            break;
        }
        pump();
    }
    for (size_t i = 0; i < peers.size(); i++)
        if (joined[i]) relay->ChannelRemoved(peers[i].get());
    if (relay->SharingSessions() || relay->ForwardingSessions() || relay->DeletingSessions()) abort();
    relay.reset();
    mux->SetClock(nullptr);
    return 0;
}

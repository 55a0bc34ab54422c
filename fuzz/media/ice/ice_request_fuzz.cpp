// Binding messages from the peer against agents in the middle of their checks, one controlling
// and one controlled. The input is a run of messages: per message a flags byte, a length byte
// and that many bytes. The flags pick the agent, the socket (RTP, RTCP, TCP), TURN, the source
// port and the kind: the bytes as a whole message, or as the attributes of a request, success
// or error response that the harness completes with a valid integrity and fingerprint (so that
// the fuzzer gets past authentication), responses on the transaction of the agent's last
// request. A flag fires the agent's timer after the message.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/ice/ice.h"
#include "sdk/common/loop/iomux.h"
#include "test/media/ice/ice_double.h"
#include "test/media/stun/stun_compose.h"

namespace {

const char* const users[2] = {"ufragA", "ufragB"};
const char* const passwords[2] = {"passwordOfAgentA12345", "passwordOfAgentB67890"};

IceCandidateRecord record(IceDouble& agent, int self)
{
    IceCandidateRecord r = agent.Local();
    r.rtcpMux = 0;
    // A TCP candidate beside the UDP one, active with the discard port.
    if (r.count < ICE_MAX_CANDIDATES) {
        IceCandidateEntry& e = r.candidates[r.count++];
        e = r.candidates[0];
        e.type = 5;
        e.rtpPort = 9;
        e.rtcpPort = 0;
    }
    return r;
}

void start(IceDouble& agent, int self, bool rtcp)
{
    agent.iceInitialize(rtcp, (const byte*)"fp", 2);
    agent.iceHostAddr(agent.localAddr, 0);
    static const byte none[16] = {};
    agent.GatheringRelayFinished(none, 0, 0, 0, none, 0, none, 0, 0);
    agent.Credentials(users[self], passwords[self]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static IoMux* mux = IoMux::Create(false, 0, false);
    long now = 0;
    bool rtcp = size > 0 && (data[0] & 1);
    IceDouble a(mux, &now, "127.0.0.2", 4000, 4001), b(mux, &now, "127.0.0.3", 5000, 5001);
    start(a, 0, rtcp);
    start(b, 1, rtcp);
    IceCandidateRecord ra = record(a, 0), rb = record(b, 1);
    a.Connect(&rb, true, false);
    b.Connect(&ra, false, false);
    IceDouble* agents[2] = {&a, &b};
    size_t at = 1;
    while (at + 2 <= size) {
        u8 flags = data[at], len = data[at + 1];
        at += 2;
        if (len > size - at) len = (u8)(size - at);
        stun_compose::Bytes body(data + at, data + at + len);
        at += len;
        int self = flags & 1;
        IceDouble& x = *agents[self];
        ISocket* socket = flags & 2 ? &x.rtcpSocket : flags & 4 ? &x.tcpSocket : &x.rtpSocket;
        u16 localPort = flags & 2 ? x.localRtcpPort : x.localRtpPort;
        u16 fromPort = flags & 8 ? (u16)(len * 7) : flags & 2 ? (self ? 4001 : 5001) : (self ? 4000 : 5000);
        int kind = flags >> 4 & 3;
        stun_compose::Bytes message;
        if (kind == 3) {
            message = body;
        } else {
            static const u16 types[3] = {0x0001, 0x0101, 0x0111};
            uint8_t transaction[16] = {0x21, 0x12, 0xA4, 0x42};
            if (kind && !x.out.empty() && x.out.back().data.size() >= 20)
                memcpy(transaction, x.out.back().data.data() + 4, 16);
            else
                for (size_t i = 0; i < 12 && i < body.size(); i++) transaction[4 + i] = body[i];
            stun_compose::Message m(types[kind], transaction);
            m.Raw(body);
            // Requests are keyed with the agent's password, responses with the peer's.
            m.Integrity(passwords[kind ? 1 - self : self]).Fingerprint();
            message = m.Current();
        }
        x.out.clear();
        const byte* from = agents[1 - self]->localAddr;
        x.iceStunRecv(socket, from, fromPort, localPort, x.localAddr, message.data(), (int)message.size(),
                      flags & 0x40 ? 0x4000 : 0);
        if (flags & 0x80) {
            now = x.timerDue < 0 ? now : x.timerDue;
            x.FireDue();
        }
    }
    return 0;
}

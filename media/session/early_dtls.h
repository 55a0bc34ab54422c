#pragma once
// DTLS datagrams that arrive while the ICE agent is still choosing its pair: a peer whose own
// check on a pair succeeded first may start its handshake on it at once (media may flow before
// the nomination is complete), before our agent has concluded and before our DTLS endpoint
// has its peer. Without them the peer's first flight would wait for its own retransmission
// timer. A few are kept, and once the pair is chosen those that came from its remote address
// go to the endpoint in the order they came.
#include <cstddef>
#include <vector>

#include "sdk/common/base/types.h"

class IDtls;

class EarlyDtls {
public:
    // The oldest are kept: later ones would repeat them.
    static constexpr size_t capacity = 4;

    // From a Connect that checks with ICE until its verdict: what came before is forgotten.
    void Open();
    // Kept while open and not full; rtcp: it came on the RTCP socket.
    void Keep(bool rtcp, const byte* data, size_t len, const byte addr[16], u16 port);
    // The verdict: those of the component that came from addr and port go to dtls (may be null);
    // then nothing more is kept until the next Open.
    void Take(bool rtcp, const byte addr[16], u16 port, IDtls* dtls);
    // No verdict will take them.
    void Close();

    size_t Size() const { return kept.size(); }

private:
    struct Datagram {
        bool rtcp;
        byte addr[16];
        u16 port;
        std::vector<byte> data;
    };
    std::vector<Datagram> kept;
    bool open = false;
};

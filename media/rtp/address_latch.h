#pragma once
// Follows a peer whose media arrives from another address than signalled (a NAT rebinding, a
// media relay that takes over): while armed, a new source that sends with the expected port
// and one SSRC long enough becomes the remote address. Media from the current address, or from
// another port, disarms the latch unless it has moved once already.
#include "sdk/common/base/types.h"

class AddressLatch {
public:
    // The signalled address and RTP port, also the current ones; arms the latch again.
    void SetRemote(const byte* addr, u16 rtpPort);
    // True when the packet is taken; a refused one is dropped.
    bool Check(const byte* addr, u16 port, u32 ssrc, bool ssrcKnown);

    bool Armed() const { return counter != 0; }
    const byte* Current() const { return current; }
    u16 CurrentPort() const { return currentPort; }

private:
    byte signalled[16] = {};
    u16 signalledPort = 0;
    byte current[16] = {};
    u16 currentPort = 0;
    u8 counter = 1;
    bool switchedOnce = false;
    byte candidate[16] = {};
    u16 candidatePort = 0;
    u32 candidateSsrc = 0;
    bool haveCandidate = false;
};

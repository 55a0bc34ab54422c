#include "media/rtp/address_latch.h"

#include <cstring>

void AddressLatch::SetRemote(const byte* addr, u16 rtpPort)
{
    memcpy(signalled, addr, 16);
    memcpy(current, addr, 16);
    signalledPort = currentPort = rtpPort;
    counter = 1;
    switchedOnce = false;
    haveCandidate = false;
}

bool AddressLatch::Check(const byte* addr, u16 port, u32 ssrc, bool ssrcKnown)
{
    if (!counter) return true;
    if (memcmp(addr, current, 16) == 0 || port != currentPort) {
        if (!switchedOnce) counter = 0;
        return true;
    }
    bool fromSignalled = memcmp(addr, signalled, 16) == 0 && port == signalledPort;
    unsigned threshold = !ssrcKnown && fromSignalled ? 10 : 4;
    if (haveCandidate && memcmp(addr, candidate, 16) == 0 && port == candidatePort && ssrc == candidateSsrc) {
        if (counter < 255) counter++;
        if (counter <= threshold) return false;
        memcpy(current, addr, 16);
        currentPort = port;
        counter = 1;
        switchedOnce = true;
        return true;
    }
    memcpy(candidate, addr, 16);
    candidatePort = port;
    candidateSsrc = ssrc;
    haveCandidate = true;
    counter = 2;
    return true;
}

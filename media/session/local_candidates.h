#pragma once
// The session-wide choice of the candidates its channels gathered: one relayed and one
// server-reflexive candidate per address (at most ten of each), the options that leave only
// relayed candidates or no host candidates, and foundations "0", "1", ... in acceptance order
// across all channels.
#include "media/media_config.h"

class LocalCandidates {
public:
    static constexpr int maxAddresses = 10;

    LocalCandidates() = default;
    LocalCandidates(const LocalCandidates&) = delete;
    LocalCandidates& operator=(const LocalCandidates&) = delete;
    ~LocalCandidates() { Reset(); }

    // True when the candidate was appended to ice (which then owns it, with its foundation
    // replaced and count incremented); false when it was refused (the caller keeps it).
    bool Add(IceCandidate* candidate, MediaIceConfig* ice, bool turnOnly, bool iceNoHost);
    // Forgets the addresses and restarts the foundations at "0".
    void Reset();
    bool HaveRelay() const { return relay[0] != nullptr; }

private:
    // Copies address into the first free place; false when it is there already or no place is free.
    static bool Remember(char** table, const char* address);

    char* relay[maxAddresses] = {};
    char* srflx[maxAddresses] = {};
    int counter = 0;
};

#pragma once
// The two sides of the conference benchmark: G.722 parties at 16 kHz, each sending one 20 ms
// packet per frame; every frame decodes all of them, mixes what each party hears (the
// microphone and the others) and the loudspeaker, and encodes one packet per party.
#include <memory>
#include <vector>

#include "sdk/common/base/types.h"

constexpr int kPacketFrames = 50;  // one second of packets per party, cycled

// The parties' packets (160 octets each) and the microphone, one second of each.
struct ConferenceInput {
    explicit ConferenceInput(int parties);
    std::vector<std::vector<u8>> packets;  // per party: kPacketFrames x 160 octets
    std::vector<i16> microphone;           // kPacketFrames x 320 samples
};

// The audio service over a platform device stand-in with one open channel per party.
class ServiceConference {
public:
    explicit ServiceConference(const ConferenceInput& input);
    ~ServiceConference();
    void Frame();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// The same coding and mixing in a plain loop.
class ReferenceConference {
public:
    explicit ReferenceConference(const ConferenceInput& input);
    ~ReferenceConference();
    void Frame();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

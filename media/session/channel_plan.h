#pragma once
// Which channels a session makes on the local addresses: one per usable address, two (UDP and
// RTP over TCP) when RTP over TCP is allowed. The total counts the excluded addresses too.
#include <vector>

#include "media/media_type.h"
#include "sdk/common/dns/network.h"

class ExcludedInterfaces;

struct PlannedChannel {
    LocalAddr* address;
    bool tcp;
    bool primary;
    int index; // from 1
};

struct ChannelPlanOptions {
    MediaType mediaType;
    bool noVpnAddresses;
    bool rtpOverTcp;
    // The address the system routes through, or null: it is used even when not marked usable.
    const char* primary;
    const ExcludedInterfaces* excluded;
    const void* owner; // names the session in the exclusion's log lines
};

class ChannelPlan {
public:
    ChannelPlan(vstd::list<LocalAddr>* addresses, const ChannelPlanOptions& options);

    int total = 0;
    std::vector<PlannedChannel> channels;

private:
    static bool Counts(const LocalAddr* a, const ChannelPlanOptions& o, bool* primary);
};

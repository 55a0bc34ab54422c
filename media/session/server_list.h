#pragma once
// The STUN and TURN server lists of a session's settings. A STUN list holds up to four entries:
// servers 1 and 2 before the first ";", servers 3 and 4 after it, each pair split at its first
// ",". A TURN list holds a first and an optional second entry split at the first ",", each with
// an optional query part ("?transport=tcp" asks for TCP). An entry is "host", "host:port",
// "[v6]" or "[v6]:port" after leading spaces; the port takes any base prefix, and a missing,
// zero or too large port is 3478.
#include <cstddef>
#include <string>

#include "sdk/common/base/types.h"

constexpr u16 SERVER_DEFAULT_PORT = 3478;

struct ServerEntry {
    std::string host;  // brackets kept; empty: no server
    u16 port = 0;
    bool tcp = false;  // TURN only
};

// One entry of length bytes; false (and an empty host) for an empty host.
bool ParseServerEntry(const char* entry, size_t length, ServerEntry* out);
// The four STUN servers; an absent one has an empty host.
void ParseStunServerList(const char* list, ServerEntry out[4]);
// The first and the second TURN entry as listed; false when the list has no second entry.
bool ParseTurnServerList(const char* list, ServerEntry* first, ServerEntry* second);

#pragma once
// A call known to the call provider, with its flags and when it was created and released.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "client/ios/shell/shell_text.h"

using ShellUuid = std::array<uint8_t, 16>;
using ShellDate = std::chrono::system_clock::time_point;

class CxCall {
public:
    CxCall(const ShellUuid& uuid, const std::optional<ShellUuid>& conf_id, const ShellText& number, bool claimed,
           bool incoming);

    // Marks the call released once; later calls keep the first release time.
    void released_now();
    uint8_t* getUUIDBytes(uint8_t* bytes) const;
    // Zeros while the conference is unknown.
    uint8_t* getConfIdBytes(uint8_t* bytes) const;

    ShellUuid uuid;
    std::optional<ShellUuid> conf_id;  // the core's call, unknown until it reports the call
    ShellText number;
    bool incoming = false;
    bool claimed = false;
    bool check_incoming_call = false;
    bool accept = false;
    bool reject = false;
    bool held = false;
    bool muted = false;
    bool released = false;
    std::optional<ShellDate> create_time;
    std::optional<ShellDate> release_time;
};

#pragma once
// Test controls of the HID idle-time stand-in.
#include <cstdint>
#include <optional>

// The idle time the service reports (0 at start); nothing: the service cannot be read.
void HIDSystemSetIdleTime(std::optional<int64_t> nanoseconds);

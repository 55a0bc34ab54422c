#pragma once
// The core names a call by 32 hexadecimal digits; the call provider by a UUID of 16 bytes.
#include <optional>
#include <string>

#include "client/ios/shell/cx_call.h"

// Exactly 32 hexadecimal digits (either case, no separators), two per byte; anything else
// (also the "null" of a missing reference) is no UUID.
std::optional<ShellUuid> UUIDWithString(const char* text);
// 32 lower-case hexadecimal digits; "null" without a UUID.
std::string stringWithUUID(const std::optional<ShellUuid>& uuid);

#pragma once
// The frame of the app-platform socket: a 4-byte big-endian body length, then the body, one
// JSON object with "mt".
#include <cstddef>

#include "sdk/common/base/types.h"

constexpr size_t appPlatformHeaderSize = 4;
// The platform's messages are small (a certificate with its key is the largest); a longer length
// means a broken stream, which no later byte can resynchronise.
constexpr u32 appPlatformMaxBody = 1024 * 1024;

// The body length of a header; false when it is above appPlatformMaxBody.
bool AppPlatformReadHeader(const byte* header, u32* length);
void AppPlatformWriteHeader(byte* header, u32 length);

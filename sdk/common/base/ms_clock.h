#pragma once
// Millisecond wall-clock time, the time base of log records, statistics and expiry times.
#include <ctime>

#include "sdk/common/base/types.h"

// Milliseconds since 1970 (UTC).
u64 MsClock();
// The local broken-down time t as milliseconds since 1970; t is left unchanged. 0 when the
// time cannot be represented.
i64 MsFromLocalTime(const struct tm* t);

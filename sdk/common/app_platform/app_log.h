#pragma once
// The log flag of the services' own lines (service, platform link, instances, sessions) and the
// mask they start with.
#include "sdk/common/base/types.h"
#include "sdk/common/log/log_flags.h"

constexpr u64 appLogFlag = LOG_FLAG_SERVICES;
constexpr u64 appInitialLogFlags = 0x8001;

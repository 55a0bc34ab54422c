#pragma once
// The log flag of the services' own lines (service, platform link, instances, sessions) and the
// mask they start with.
#include "sdk/common/base/types.h"

constexpr u64 appLogFlag = 0x8000;
constexpr u64 appInitialLogFlags = 0x8001;

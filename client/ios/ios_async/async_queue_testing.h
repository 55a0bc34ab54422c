#pragma once
// For tests: the operation ring's slots.
#include "sdk/common/base/types.h"

u64* AsyncRingSlots();

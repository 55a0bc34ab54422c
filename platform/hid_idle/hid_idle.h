#pragma once
// The "HIDIdleTime" property of the first "IOHIDSystem" service: nanoseconds since the user last
// used keyboard or mouse. False when the service or its property cannot be read.
#include <cstdint>

bool HIDSystemIdleTime(int64_t* nanoseconds);

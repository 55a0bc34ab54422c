#pragma once
// The four lines about the process, the time zone and the machine that the core thread logs
// when it starts.

void LogPlatformInfo();
// The device name of a machine identifier, null when the table has none.
const char* PlatformDeviceName(const char* machine);

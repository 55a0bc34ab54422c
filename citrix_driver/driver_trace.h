#pragma once
// The driver's trace file: one formatted write and a flush per line, only while it is open.
// Lines from the client's thread, the event loop and the closing thread do not interleave.

// Opens (creates or truncates) path for the trace: never through a symbolic link, mode 0600, only
// a regular file of this user.
bool DriverTraceOpen(const char* path);
void DriverTraceClose();
bool DriverTraceIsOpen();
void DriverTrace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

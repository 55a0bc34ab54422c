#pragma once
// Stand-in for the system log call of the desktop platform: every line reaches standard error
// whole, in the order written, from any thread.
#include <cstdarg>
#include <cstddef>

// Writes text (without a line end) as one line.
void PlatformLogLine(const char* text, size_t len);
// Formats with the C library's printf and writes the result as one line.
void PlatformLogv(const char* fmt, va_list args);
void PlatformLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

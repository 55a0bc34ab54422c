#pragma once
// A fault raised on purpose: the line goes to the log at once, then the process aborts.
[[noreturn]] void IosFatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

#pragma once
// Stand-in for the system log call of the desktop platform: every line reaches standard error
// whole, in the order written, from any thread. Like the system log, it also keeps the most
// recent lines, each with an identifier that grows by one per line, for readers that query it.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes text (without a line end) as one line.
void PlatformLogLine(const char* text, size_t len);
// Formats with the C library's printf and writes the result as one line.
void PlatformLogv(const char* fmt, va_list args) __attribute__((format(printf, 1, 0)));
void PlatformLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

struct PlatformLogMessage {
    uint64_t id;
    int64_t seconds;     // wall-clock time of the write
    int32_t nanoseconds;
    std::string text;
};

// How many recent lines are kept.
constexpr size_t platformLogKept = 512;

// The kept lines whose identifier is at least firstId, oldest first.
std::vector<PlatformLogMessage> PlatformLogRead(uint64_t firstId);
// The identifier that the next line gets (the first line gets 0).
uint64_t PlatformLogNextId();

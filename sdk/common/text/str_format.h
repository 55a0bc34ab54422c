#pragma once
// The system's own printf engine. Differences from the C library that callers must know:
// %d and %D print a date (const struct tm*), integers are %i; a single "l" is ignored (the
// argument is 32-bit), 64-bit integers need "ll"; %p has no "0x" prefix. Conversions of its
// own: %A %a IP addresses, %m MAC, %t spaces, %I tag, %H hex data, %E %U %e URL coding,
// %N %S UCS-2 text, %o object identifier, %n telephone number.
#include <cstdarg>

// Writes at most max characters to out, no terminator; returns the number written.
int str_vformat(char* out, int max, const char* fmt, va_list args);

// str_vformat into size - 1 characters followed by a NUL; 0 and nothing written for size 0.
int str_snprintf(char* out, int size, const char* fmt, ...);
int str_vsnprintf(char* out, int size, const char* fmt, va_list args);

// As str_snprintf with room for 32767 characters; the buffer must hold the text.
int str_sprintf(char* out, const char* fmt, ...);

#pragma once
// Optional text arguments (null allowed) where a string is needed: in log lines and copies.

// Null as the empty string.
inline const char* str_or_empty(const char* s)
{
    return s ? s : "";
}

// Null as "(null)", where a log line tells a missing value from an empty one.
inline const char* str_or_null(const char* s)
{
    return s ? s : "(null)";
}

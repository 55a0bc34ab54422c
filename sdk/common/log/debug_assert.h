#pragma once
// Programming errors: the text, the function and the line are logged as
// "ASSERT: <text> (<function>:<line>)", then the process aborts.

[[noreturn]] void DebugAssert(const char* text, const char* function, unsigned line);

#define ASSERT(text) DebugAssert((text), __func__, __LINE__)

#pragma once
// The application's data directory (the user's Documents directory), filled by the application
// delegate at launch, and the path separator. Any thread, once filled.
#include <cstddef>

constexpr size_t dataDirectorySize = 1024;

// The directory as a zero-terminated text of at most 1023 bytes; empty until set.
const char* DataDirectory();
// False (and the directory left as it was) when the path does not fit.
bool SetDataDirectory(const char* path);
char PathSeparator();

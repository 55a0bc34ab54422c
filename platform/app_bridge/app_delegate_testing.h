#pragma once
// What reached the application delegate stand-in, for tests.
#include <string>
#include <vector>

// The recorded method names, oldest first; Take also forgets them.
std::vector<std::string> PlatformAppDelegateCalls();
std::vector<std::string> PlatformAppDelegateTakeCalls();

#pragma once
// Stand-in for the application delegate: its methods do nothing on this platform but are
// recorded by name, in call order, so that tests can see what reached the main thread.
#include <string>
#include <vector>

void PlatformAppDelegateCall(const char* method);
// The recorded method names, oldest first; Take also forgets them.
std::vector<std::string> PlatformAppDelegateCalls();
std::vector<std::string> PlatformAppDelegateTakeCalls();

#pragma once
// Stand-in for the application delegate: its methods do nothing on this platform but are
// recorded by name, in call order, so that tests can see what reached the main thread.

void PlatformAppDelegateCall(const char* method);

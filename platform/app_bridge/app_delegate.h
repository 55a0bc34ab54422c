#pragma once
// The main-thread end of the bridge: performs a delegate method of the shared application by
// name (with its text argument or null) and records the name, in call order, so that tests can
// see what reached the main thread.

void PlatformAppDelegateCall(const char* method, const char* arg = nullptr);

#pragma once
// Test controls of the fake Jabra library (libjabra.dylib of the test bundle). The test reaches
// them with dlsym on the same library the provider opens; its callbacks run on the library's own
// thread.
#include <cstddef>

#include "test/audio/headset/fakes/fake_bundle.h"

struct FakeJabraDevice {
    bool ringer, mute, offHook, online, hold, locked, devLog;
};

extern "C" {
// Forgets devices, calls and settings (after the library's thread has run what it was given).
void FakeJabra_Reset();
// A device appears (announced when the SDK is initialised) or goes (announced or silently).
void FakeJabra_Attach(unsigned short id, unsigned short productId, const char* name);
void FakeJabra_Remove(unsigned short id, bool announce);
// The first scan's report again.
void FakeJabra_FirstScan();
// A translated button report from the library's thread; count reports, pressed alternating from
// the given value when count > 1.
void FakeJabra_Button(unsigned short id, unsigned char input, bool pressed, int count);
// Returns once the library's thread has run every callback asked for so far.
void FakeJabra_Idle();
bool FakeJabra_Device(unsigned short id, FakeJabraDevice* out);
// The SDK calls made so far, one per line ("SetRinger 3 1").
size_t FakeJabra_Calls(char* out, size_t cap);
void FakeJabra_ClearCalls();
// Records, texts and lists handed out and not freed.
int FakeJabra_Outstanding();
// Another application holds the call-control lock of every device.
void FakeJabra_SetLockBusy(bool busy);
bool FakeJabra_Initialized();
}

// The controls, as a test reaches them in the loaded library.
struct FakeJabraControl {
#define FAKE_JABRA(fn) decltype(&FakeJabra_##fn) fn = FakeHeadsetControl<decltype(&FakeJabra_##fn)>("libjabra.dylib", "FakeJabra_" #fn)
    FAKE_JABRA(Reset);
    FAKE_JABRA(Attach);
    FAKE_JABRA(Remove);
    FAKE_JABRA(FirstScan);
    FAKE_JABRA(Button);
    FAKE_JABRA(Idle);
    FAKE_JABRA(Device);
    FAKE_JABRA(Calls);
    FAKE_JABRA(ClearCalls);
    FAKE_JABRA(Outstanding);
    FAKE_JABRA(SetLockBusy);
    FAKE_JABRA(Initialized);
#undef FAKE_JABRA
};

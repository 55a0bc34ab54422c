#pragma once
// Test controls of the fake Yealink USB SDK library (libyealinkusbsdk.dylib of the test bundle),
// reached with dlsym on the library the provider opens; its callbacks run on the library's thread.
#include <cstddef>

#include "test/audio/headset/fakes/fake_bundle.h"

extern "C" {
void FakeYealink_Reset();
void FakeYealink_Attach(unsigned short id, unsigned short productId, const char* name);
void FakeYealink_Remove(unsigned short id, bool announce);
// A keypad or other translated input (through the callback with call ids once it is registered).
void FakeYealink_Button(unsigned short id, int callId, unsigned char input, bool pressed);
// A call action of the headset, count times.
void FakeYealink_CallAction(unsigned short id, int callId, unsigned char action, int count);
void FakeYealink_DialNumber(unsigned short id, int callId, const char* number);
void FakeYealink_Idle();
// What the device was told of call callId: "ringing", "up", "held" or "" (none, or ended), and
// " muted" after it when muted; false for an unknown device.
bool FakeYealink_Call(unsigned short id, int callId, char* out, size_t cap);
size_t FakeYealink_Calls(char* out, size_t cap);
void FakeYealink_ClearCalls();
int FakeYealink_Outstanding();
bool FakeYealink_Initialized();
// The number of attached devices the SDK answers, when it differs from what its query fills
// (negative: the true number).
void FakeYealink_SetDeviceNumber(int number);
}

struct FakeYealinkControl {
#define FAKE_YEALINK(fn) \
    decltype(&FakeYealink_##fn) fn = FakeHeadsetControl<decltype(&FakeYealink_##fn)>("libyealinkusbsdk.dylib", "FakeYealink_" #fn)
    FAKE_YEALINK(Reset);
    FAKE_YEALINK(Attach);
    FAKE_YEALINK(Remove);
    FAKE_YEALINK(Button);
    FAKE_YEALINK(CallAction);
    FAKE_YEALINK(DialNumber);
    FAKE_YEALINK(Idle);
    FAKE_YEALINK(Call);
    FAKE_YEALINK(Calls);
    FAKE_YEALINK(ClearCalls);
    FAKE_YEALINK(Outstanding);
    FAKE_YEALINK(Initialized);
    FAKE_YEALINK(SetDeviceNumber);
#undef FAKE_YEALINK
};

#pragma once
// Test controls of the fake Plantronics Spokes SDK (Spokes3GSDK.framework/Spokes3GSDK of the test
// bundle), reached with dlsym on the library the provider opens; its sinks are called on the
// library's thread.
#include <cstddef>

#include "test/audio/headset/fakes/fake_bundle.h"

extern "C" {
void FakePlantronics_Reset();
// A headset at path; announced to the session-manager sink when the SDK runs and announce is set.
void FakePlantronics_Attach(const char* path, const char* name, unsigned short productId, unsigned short vendorId,
                            bool announce);
void FakePlantronics_Remove(const char* path, bool announce);
// The active device and the name the session answers for it (null path: none).
void FakePlantronics_SetActive(const char* path, const char* name);
// A call-state event, count times, to the session-manager sink or (callSink) the call sink.
void FakePlantronics_Event(const char* path, int deviceState, int eventKind, int callId, int count, bool callSink);
// The next calls of an operation answer code ("attach": false when code is not 0); 0 ends it.
void FakePlantronics_Fail(const char* operation, int code);
void FakePlantronics_Idle();
// What the headset was told of call callId: "ringing", "up", "held" or "" (none, or ended).
void FakePlantronics_Call(int callId, char* out, size_t cap);
// The last muteCall: 1, 0, or -1 when none came.
int FakePlantronics_Muted();
size_t FakePlantronics_Calls(char* out, size_t cap);
void FakePlantronics_ClearCalls();
// Device objects and other objects handed out and not released.
int FakePlantronics_Outstanding();
bool FakePlantronics_Initialized();
}

struct FakePlantronicsControl {
#define FAKE_PLANTRONICS(fn)                                                                                           \
    decltype(&FakePlantronics_##fn) fn = FakeHeadsetControl<decltype(&FakePlantronics_##fn)>(                         \
        "Spokes3GSDK.framework/Spokes3GSDK", "FakePlantronics_" #fn)
    FAKE_PLANTRONICS(Reset);
    FAKE_PLANTRONICS(Attach);
    FAKE_PLANTRONICS(Remove);
    FAKE_PLANTRONICS(SetActive);
    FAKE_PLANTRONICS(Event);
    FAKE_PLANTRONICS(Fail);
    FAKE_PLANTRONICS(Idle);
    FAKE_PLANTRONICS(Call);
    FAKE_PLANTRONICS(Muted);
    FAKE_PLANTRONICS(Calls);
    FAKE_PLANTRONICS(ClearCalls);
    FAKE_PLANTRONICS(Outstanding);
    FAKE_PLANTRONICS(Initialized);
#undef FAKE_PLANTRONICS
};

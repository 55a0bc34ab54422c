#pragma once
// The functions of the Yealink USB SDK library that the provider looks up by name, with the types
// it passes and receives. The provider never links them: it finds each in the loaded library.
#include "audio/headset/headset_device_info.h"

typedef void (*YealinkFirstScanDone)();
typedef void (*YealinkDeviceAttached)(HeadsetDeviceInfo info);
typedef void (*YealinkDeviceRemoved)(unsigned short deviceId);
typedef void (*YealinkButtonRawHid)(unsigned short deviceId, unsigned short usagePage, unsigned short usage, bool pressed);
typedef void (*YealinkButtonTranslated)(unsigned short deviceId, unsigned char input, bool pressed);
typedef void (*YealinkButtonTranslatedWithCid)(unsigned short deviceId, int callId, unsigned char input, bool pressed);
typedef void (*YealinkSdkLog)(unsigned short deviceId, const char* text);
typedef void (*YealinkPairingListChanged)(unsigned short deviceId, HeadsetPairingList* list);
typedef void (*YealinkCallActionReport)(unsigned short deviceId, int callId, unsigned char action);
typedef void (*YealinkDialNumChanged)(unsigned short deviceId, int callId, char* number);

// The remote party of a call as the call functions take it.
struct YealinkContact {
    const char* name;
    const char* number;
};

extern "C" {
int Yealink_GetVersion(char* buffer, int size);
void Yealink_SetAppID(const char* id);
bool Yealink_Initialize(YealinkFirstScanDone firstScan, YealinkDeviceAttached attached, YealinkDeviceRemoved removed,
                        YealinkButtonRawHid raw, YealinkButtonTranslated translated, bool nonYealinkDevices);
void Yealink_RegisterSdkLogCallBack(YealinkSdkLog callback);
void Yealink_RegisterPairingListCallback(YealinkPairingListChanged callback);
void Yealink_RegButtonInDataTranslatedWithCid(YealinkButtonTranslatedWithCid callback);
void Yealink_RegisterCallAction(YealinkCallActionReport callback);
void Yealink_RegisterDialNumChanged(YealinkDialNumChanged callback);
void Yealink_GetAttachedYealinkDevices(int* count, HeadsetDeviceInfo* infos);
int Yealink_GetAttachedYealinkDeviceNumber();
void Yealink_FreeDeviceInfo(HeadsetDeviceInfo info);
bool Yealink_IsYlHidStdHidSupported(unsigned short deviceId);
int Yealink_SetHidWorkingState(unsigned short deviceId, int state);
unsigned* Yealink_GetSupportedFeatures(unsigned short deviceId, unsigned* count);
void Yealink_FreeSupportedFeatures(unsigned* features);
HeadsetSettings* Yealink_GetSettings(unsigned short deviceId);
void Yealink_FreeDeviceSettings(HeadsetSettings* settings);
bool Yealink_IsPairedListSupported(unsigned short deviceId);
HeadsetPairingList* Yealink_GetPairedList(unsigned short deviceId);
void Yealink_FreePairingList(HeadsetPairingList* list);
void Yealink_FreeString(char* text);
bool Yealink_IsFeatureSupported(unsigned short deviceId, int feature);
int Yealink_IncomingCall(unsigned short deviceId, int callId, YealinkContact* contact);
int Yealink_OutgoingCall(unsigned short deviceId, int callId, YealinkContact* contact);
int Yealink_HoldCall(unsigned short deviceId, int callId, YealinkContact* contact);
int Yealink_UpdateContact(unsigned short deviceId, int callId, YealinkContact* contact);
int Yealink_AnswerCall(unsigned short deviceId, int callId);
int Yealink_ResumeCall(unsigned short deviceId, int callId);
int Yealink_TerminateCall(unsigned short deviceId, int callId);
int Yealink_MuteCall(unsigned short deviceId, int callId);
int Yealink_UnmuteCall(unsigned short deviceId, int callId);
bool Yealink_IsFirstScanForDevicesDone();
void Yealink_Uninitialize();
}

// Feature number of a device that takes call control.
constexpr int YEALINK_FEATURE_CALL_CONTROL = 1002;

// Call actions reported by the headset.
enum : unsigned char {
    ACALL_ACTION_ACCEPT = 1,
    ACALL_ACTION_TERMINATE,
    ACALL_ACTION_HOLD,
    ACALL_ACTION_RESUME,
    ACALL_ACTION_REJECT,
    ACALL_ACTION_CALL_OUT,
    ACALL_ACTION_ENTER_DIAL,
    ACALL_ACTION_MUTE,
    ACALL_ACTION_UNMUTE,
    ACALL_ACTION_DTMF,
    ACALL_ACTION_REDIAL,
};

#pragma once
// The functions of the Jabra SDK library that the provider looks up by name, with the types it
// passes and receives. The provider never links them: it finds each in the loaded library.
#include "audio/headset/headset_device_info.h"

typedef void (*JabraFirstScanDone)();
typedef void (*JabraDeviceAttached)(HeadsetDeviceInfo info);
typedef void (*JabraDeviceRemoved)(unsigned short deviceId);
typedef void (*JabraButtonRawHid)(unsigned short deviceId, unsigned short usagePage, unsigned short usage, bool pressed);
typedef void (*JabraButtonTranslated)(unsigned short deviceId, unsigned char input, bool pressed);
typedef void (*JabraDevLog)(unsigned short deviceId, char* text);
typedef void (*JabraPairingListChanged)(unsigned short deviceId, HeadsetPairingList* list);

extern "C" {
unsigned Jabra_GetVersion(char* buffer, int size);
const char* Jabra_GetReturnCodeString(unsigned code);
void Jabra_SetAppID(const char* id);
bool Jabra_InitializeV2(JabraFirstScanDone firstScan, JabraDeviceAttached attached, JabraDeviceRemoved removed,
                        JabraButtonRawHid raw, JabraButtonTranslated translated, bool nonJabraDevices, void* config);
void Jabra_RegisterDevLogCallback(JabraDevLog callback);
void Jabra_ConfigureLogging(int destination, int level);
void Jabra_RegisterPairingListCallback(JabraPairingListChanged callback);
void Jabra_GetAttachedJabraDevices(int* count, HeadsetDeviceInfo* infos);
void Jabra_FreeDeviceInfo(HeadsetDeviceInfo info);
bool Jabra_IsGnHidStdHidSupported(unsigned short deviceId);
unsigned Jabra_SetHidWorkingState(unsigned short deviceId, int state);
unsigned* Jabra_GetSupportedFeatures(unsigned short deviceId, unsigned* count);
void Jabra_FreeSupportedFeatures(unsigned* features);
const char* Jabra_GetErrorString(unsigned status);
HeadsetSettings* Jabra_GetSettings(unsigned short deviceId);
void Jabra_FreeDeviceSettings(HeadsetSettings* settings);
bool Jabra_IsPairingListSupported(unsigned short deviceId);
HeadsetPairingList* Jabra_GetPairingList(unsigned short deviceId);
void Jabra_FreePairingList(HeadsetPairingList* list);
void Jabra_FreeString(char* text);
bool Jabra_IsLocked(unsigned short deviceId);
unsigned Jabra_GetLock(unsigned short deviceId);
unsigned Jabra_ReleaseLock(unsigned short deviceId);
bool Jabra_IsFeatureSupported(unsigned short deviceId, int feature);
unsigned Jabra_EnableDevLog(unsigned short deviceId, bool on);
bool Jabra_IsRingerSupported(unsigned short deviceId);
bool Jabra_IsOnlineSupported(unsigned short deviceId);
bool Jabra_IsHoldSupported(unsigned short deviceId);
bool Jabra_IsOffHookSupported(unsigned short deviceId);
bool Jabra_IsMuteSupported(unsigned short deviceId);
unsigned Jabra_SetRinger(unsigned short deviceId, bool on);
unsigned Jabra_SetOnline(unsigned short deviceId, bool on);
unsigned Jabra_SetHold(unsigned short deviceId, bool on);
unsigned Jabra_SetOffHook(unsigned short deviceId, bool on);
unsigned Jabra_SetMute(unsigned short deviceId, bool on);
bool Jabra_IsFirstScanForDevicesDone();
void Jabra_Uninitialize();
}

// Feature number of a device with its own log.
constexpr int JABRA_FEATURE_DEVICE_LOG = 1014;

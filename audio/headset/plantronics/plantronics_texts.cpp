#include "audio/headset/plantronics/plantronics_texts.h"

#include "audio/headset/headset_text.h"

namespace {

const char* const deviceStates[] = {"", "Docked", "Undocked", "Talkpress", "-", "NoDevice", "Basepress", "IdleTalkpress"};

const char* const eventKinds[] = {
    "-", "AcceptCall", "TerminateCall", "HoldCall", "ResumeCall", "Flash", "CallInProgress", "CallRinging",
    "CallEnded", "TransferToHeadset", "TransferToSpeaker", "MuteOn", "MuteOff", "MobileCallRinging",
    "MobileCallInProgress", "MobileCallEnded", "DOn", "DOff", "CallIdle", "Play", "Pause", "Stop", "DTMFKey",
    "RejectCall", "MakeCall", "Hook", "HookIdle", "HookDocked", "HookUndocked", "BaseEvent", "CallANsweredAndEnded",
    "CallUnansweredAndEnded", "DeviceChange", "DeviceArrived", "DeviceRemoved"};

// Code c is entry c - 1.
const char* const sessionCodes[] = {"Fail", "Invalid argument", "Already registered", "Not found", "Not supported",
                                    "Not initialized"};
const char* const callCommandCodes[] = {"Fail",         "Invalid argument",  "Invalid state", "No device",
                                        "A2DP device",  "Invalid line type", "Not supported", "Call control no device"};
const char* const deviceCodes[] = {"Fail",
                                   "Buffer too small",
                                   "Illegal argument",
                                   "Not found",
                                   "Not supported",
                                   "Data not available",
                                   "Busy",
                                   "Usage not found",
                                   "Not implemented",
                                   "Invalid product serial number",
                                   "Invalid product build number",
                                   "Invalid reference",
                                   "USB reset failed"};

}  // namespace

const char* PlantronicsDeviceStateName(int state) { return HeadsetTableText(deviceStates, state); }
const char* PlantronicsEventKindName(int kind) { return HeadsetTableText(eventKinds, kind); }
const char* PlantronicsSessionCodeText(int code) { return HeadsetTableText(sessionCodes, (long)code - 1); }
const char* PlantronicsCallCommandCodeText(int code) { return HeadsetTableText(callCommandCodes, (long)code - 1); }
const char* PlantronicsDeviceCodeText(int code) { return HeadsetTableText(deviceCodes, (long)code - 1); }

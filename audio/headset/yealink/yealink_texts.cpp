#include "audio/headset/yealink/yealink_texts.h"

#include "audio/headset/headset_text.h"

namespace {

const char* const returnCodes[] = {
    "Success", "The device is not known", "The device is invalid", "The device is not supported",
    "One or more parameters are wrong", "The setting you are attempting to write is protected", "No info available",
    "Network failure", "Failed writing to the device", "Failed reading from the device",
    "Factory reset is not supported or allowed", "System error", "The device is in a bad state",
    "Failed writing to file", "The file already exists", "The file is not accessible", "Firmware is up-to-date",
    "Firmware is available", "Asynch operation has started in the background", "Authorization failure",
    "The device is already connected", "The device is not connected",
    "Unable to clear, the device has an active connection", "The device rebooted", "Upload is already in progress",
    "Download is already in progress", "The Yealink SDK is too old to update the selected firmware",
    "Firmware update through OTA is not supported for this device", "Non Yealink device detection is disabled",
    "The number of preset reaches limit", "The preset index not exist",
    "The camera cannot rotate to the specified position, check position timeout timeout",
    "Operation failed because smart tracking is enabled", "Camera not ready, operation not supported",
    "RCC was disabled by YUC"};

const char* const errorStatus[] = {
    "No Error", "SSL Handshake failed. Please contact your administrator",
    "Failed to Authenticate Server Certificate. Please contact your administrator",
    "Unable to download the files. Please check Internet connection and reconnect the device",
    "Setting files download failed. Please contact your administrator",
    "Unable to retrieve device settings. Please reconnect device", "Unknown error. Please contact your administrator",
    "Unable to retrieve device information. Please reconnect device", "File is not accessible",
    "File is not compatible for the device", "The specified device is not found", "Incorrect parameters",
    "Authorization failed",
    "Files are not available for the device. Please check internet connection and reconnect the device",
    "Config XML parse error", "Error in applying settings", "Device will reboot due to change in the settings",
    "Unable to read settings from the device", "The device is not ready", "Partial Settings loaded",
    "The Yealink SDK is too old to update the selected firmware"};

const char* const callControl[] = {
    "", "Device not support remote call control", "The operating call doesn't exist", "The operating call exist",
    "SDK's call id allocate failed", "Failed to sync call state to device", "User call id unexpected",
    "Count of call exceed the limit", "RCC is disabled by YUC, if you want to use it, please enable it in YUC",
    "Device or protocol does not support this operation, you can ignore and continue next operation"};

const char* const callActions[] = {
    "", "ACALL_ACTION_ACCEPT", "ACALL_ACTION_TERMINATE", "ACALL_ACTION_HOLD", "ACALL_ACTION_RESUME",
    "ACALL_ACTION_REJECT", "ACALL_ACTION_CALL_OUT", "ACALL_ACTION_ENTER_DIAL", "ACALL_ACTION_MUTE",
    "ACALL_ACTION_UNMUTE", "ACALL_ACTION_DTMF", "ACALL_ACTION_REDIAL"};

const char* const inputs[] = {
    "Undefined", "OffHook", "Mute", "Flash", "Hold", "Redial", "Line", "SpeakerPhone", "Send", "Reject", "SpeedDial",
    "VoiceMail", "LedRinger", "LineBusyTone", "Key0", "Key1", "Key2", "Key3", "Key4", "Key5", "Key6", "Key7", "Key8",
    "Key9", "KeyStar", "KeyPound", "KeyDelete", "KeyVolumeUp", "KeyVolumeDown", "KeyFastForward", "KeyRewind",
    "KeyScanNextTrack", "KeyScanPreviousTrack", "KeyStop", "KeyPlayPause"};

}  // namespace

const char* YealinkReturnCodeText(int code) { return HeadsetTableText(returnCodes, code); }
const char* YealinkErrorStatusText(unsigned status) { return HeadsetTableText(errorStatus, (long)status); }
const char* YealinkCallControlText(int code) { return HeadsetTableText(callControl, code); }
const char* YealinkCallActionName(unsigned action) { return HeadsetTableText(callActions, (long)action); }
const char* YealinkInputName(unsigned input) { return HeadsetTableText(inputs, (long)input); }

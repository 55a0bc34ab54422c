#pragma once
// Reads of CoreAudio object properties in the forms the device layer needs.
#include <string>

#include "platform/coreaudio/core_audio.h"

// A string property as UTF-8; false when the read fails.
bool AudioStringProperty(AudioObjectID object, AudioObjectPropertySelector selector, AudioObjectPropertyScope scope,
                         std::string* out);
// A 32-bit property; false when the read fails.
bool AudioU32Property(AudioObjectID object, AudioObjectPropertySelector selector, AudioObjectPropertyScope scope,
                      UInt32* out);
// Total channels of the device's stream configuration in scope; 0 when the read fails.
UInt32 AudioChannelCount(AudioObjectID device, AudioObjectPropertyScope scope);
// The system default input or output device; the status of the read (device 0 on failure).
OSStatus AudioDefaultDevice(bool input, AudioDeviceID* device);
// The device with this UID, kAudioObjectUnknown when none or the lookup fails.
AudioDeviceID AudioDeviceForUid(const std::string& uid);

#pragma once
// Stand-in for the CoreAudio hardware calls the audio device layer makes (audio objects, their
// properties and property listeners), with the platform's names, types and constant values.
// The objects are the simulated devices of coreaudio_testing.h.
#include <cstddef>
#include <cstdint>

#include "platform/coreaudio/core_foundation.h"

typedef int32_t OSStatus;
typedef uint32_t OSType;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef double Float64;
typedef float Float32;

// 'abcd' as the platform writes four-character codes.
constexpr UInt32 FourCharCode(const char (&c)[5])
{
    return (UInt32)(unsigned char)c[0] << 24 | (UInt32)(unsigned char)c[1] << 16 | (UInt32)(unsigned char)c[2] << 8 |
           (UInt32)(unsigned char)c[3];
}

typedef UInt32 AudioObjectID;
typedef AudioObjectID AudioDeviceID;
typedef UInt32 AudioObjectPropertySelector;
typedef UInt32 AudioObjectPropertyScope;
typedef UInt32 AudioObjectPropertyElement;
typedef AudioObjectPropertySelector AudioHardwarePropertyID;

struct AudioObjectPropertyAddress {
    AudioObjectPropertySelector mSelector;
    AudioObjectPropertyScope mScope;
    AudioObjectPropertyElement mElement;
};

typedef OSStatus (*AudioObjectPropertyListenerProc)(AudioObjectID inObjectID, UInt32 inNumberAddresses,
                                                    const AudioObjectPropertyAddress* inAddresses, void* inClientData);

struct AudioBuffer {
    UInt32 mNumberChannels;
    UInt32 mDataByteSize;
    void* mData;
};

struct AudioBufferList {
    UInt32 mNumberBuffers;
    AudioBuffer mBuffers[1];  // mNumberBuffers of them
};

struct AudioValueTranslation {
    void* mInputData;
    UInt32 mInputDataSize;
    void* mOutputData;
    UInt32 mOutputDataSize;
};

constexpr AudioObjectID kAudioObjectUnknown = 0;
constexpr AudioObjectID kAudioObjectSystemObject = 1;

constexpr OSStatus kAudioHardwareNoError = 0;
constexpr OSStatus kAudioHardwareUnspecifiedError = (OSStatus)FourCharCode("what");
constexpr OSStatus kAudioHardwareUnknownPropertyError = (OSStatus)FourCharCode("who?");
constexpr OSStatus kAudioHardwareBadPropertySizeError = (OSStatus)FourCharCode("!siz");
constexpr OSStatus kAudioHardwareIllegalOperationError = (OSStatus)FourCharCode("nope");
constexpr OSStatus kAudioHardwareBadObjectError = (OSStatus)FourCharCode("!obj");
constexpr OSStatus kAudioHardwareBadDeviceError = (OSStatus)FourCharCode("!dev");
constexpr OSStatus kAudio_ParamError = -50;

constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeGlobal = FourCharCode("glob");
constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeInput = FourCharCode("inpt");
constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeOutput = FourCharCode("outp");
constexpr AudioObjectPropertyScope kAudioDevicePropertyScopeInput = kAudioObjectPropertyScopeInput;
constexpr AudioObjectPropertyScope kAudioDevicePropertyScopeOutput = kAudioObjectPropertyScopeOutput;
constexpr AudioObjectPropertyElement kAudioObjectPropertyElementMain = 0;
constexpr AudioObjectPropertyElement kAudioObjectPropertyElementMaster = 0;
constexpr AudioObjectPropertySelector kAudioObjectPropertySelectorWildcard = FourCharCode("****");

constexpr AudioObjectPropertySelector kAudioObjectPropertyName = FourCharCode("lnam");
constexpr AudioObjectPropertySelector kAudioHardwarePropertyDevices = FourCharCode("dev#");
constexpr AudioObjectPropertySelector kAudioHardwarePropertyDefaultInputDevice = FourCharCode("dIn ");
constexpr AudioObjectPropertySelector kAudioHardwarePropertyDefaultOutputDevice = FourCharCode("dOut");
constexpr AudioObjectPropertySelector kAudioHardwarePropertyDefaultSystemOutputDevice = FourCharCode("sOut");
// Qualifier: the UID as a CFStringRef; data: the AudioObjectID, kAudioObjectUnknown when none.
constexpr AudioObjectPropertySelector kAudioHardwarePropertyTranslateUIDToDevice = FourCharCode("uidd");
constexpr AudioObjectPropertySelector kAudioDevicePropertyDeviceUID = FourCharCode("uid ");
constexpr AudioObjectPropertySelector kAudioDevicePropertyModelUID = FourCharCode("muid");
constexpr AudioObjectPropertySelector kAudioDevicePropertyTransportType = FourCharCode("tran");
constexpr AudioObjectPropertySelector kAudioDevicePropertyStreamConfiguration = FourCharCode("slay");
constexpr AudioObjectPropertySelector kAudioDevicePropertyNominalSampleRate = FourCharCode("nsrt");

constexpr UInt32 kAudioDeviceTransportTypeUnknown = 0;
constexpr UInt32 kAudioDeviceTransportTypeBuiltIn = FourCharCode("bltn");
constexpr UInt32 kAudioDeviceTransportTypeAggregate = FourCharCode("grup");
constexpr UInt32 kAudioDeviceTransportTypeVirtual = FourCharCode("virt");
constexpr UInt32 kAudioDeviceTransportTypePCI = FourCharCode("pci ");
constexpr UInt32 kAudioDeviceTransportTypeUSB = FourCharCode("usb ");
constexpr UInt32 kAudioDeviceTransportTypeHDMI = FourCharCode("hdmi");
constexpr UInt32 kAudioDeviceTransportTypeBluetooth = FourCharCode("blue");
constexpr UInt32 kAudioDeviceTransportTypeBluetoothLE = FourCharCode("blea");

// Property values that are CFStringRef are the caller's to release.
OSStatus AudioObjectGetPropertyDataSize(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                        UInt32 inQualifierDataSize, const void* inQualifierData, UInt32* outDataSize);
OSStatus AudioObjectGetPropertyData(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                    UInt32 inQualifierDataSize, const void* inQualifierData, UInt32* ioDataSize,
                                    void* outData);
OSStatus AudioObjectSetPropertyData(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                    UInt32 inQualifierDataSize, const void* inQualifierData, UInt32 inDataSize,
                                    const void* inData);
// The listener runs on a thread of the platform (the thread that changed the device table).
// Removal waits for a call of the listener that is under way.
OSStatus AudioObjectAddPropertyListener(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                        AudioObjectPropertyListenerProc inListener, void* inClientData);
OSStatus AudioObjectRemovePropertyListener(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                           AudioObjectPropertyListenerProc inListener, void* inClientData);
// The system object's properties in the global scope.
OSStatus AudioHardwareGetProperty(AudioHardwarePropertyID inPropertyID, UInt32* ioPropertyDataSize, void* outPropertyData);
OSStatus AudioHardwareSetProperty(AudioHardwarePropertyID inPropertyID, UInt32 inPropertyDataSize,
                                  const void* inPropertyData);

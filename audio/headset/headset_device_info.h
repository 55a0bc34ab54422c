#pragma once
// The device-information record that the Jabra and Yealink SDKs hand out (88 bytes, by value to
// their device-attached callbacks and as arrays from their device queries): the fields the
// providers read, at their offsets, and room for the ones they do not.
#include <cstddef>

struct HeadsetDeviceInfo {
    unsigned short deviceId;
    unsigned short productId;
    unsigned short vendorId;
    char* name;
    char* secondText;
    char* unused24;
    unsigned int errorStatus;
    bool firstProperty;
    char* unused40[3];
    bool secondProperty;
    unsigned int connectionKind;
    unsigned long long connectionId;
    unsigned short parentDeviceId;
};

static_assert(sizeof(HeadsetDeviceInfo) == 88);
static_assert(offsetof(HeadsetDeviceInfo, name) == 8 && offsetof(HeadsetDeviceInfo, secondText) == 16);
static_assert(offsetof(HeadsetDeviceInfo, errorStatus) == 32 && offsetof(HeadsetDeviceInfo, firstProperty) == 36);
static_assert(offsetof(HeadsetDeviceInfo, secondProperty) == 64 && offsetof(HeadsetDeviceInfo, connectionKind) == 68);
static_assert(offsetof(HeadsetDeviceInfo, connectionId) == 72 && offsetof(HeadsetDeviceInfo, parentDeviceId) == 80);

// The pairing list of both SDKs.
struct HeadsetPairedEntry {
    char* name;
    unsigned char address[6];
    unsigned char status;
};
struct HeadsetPairingList {
    unsigned short count;
    int second;
    HeadsetPairedEntry* entries;
};

// A device's settings as both SDKs report them (kind 1: the value is a text).
struct HeadsetSetting {
    char* identifier;
    char* name;
    char* group;
    int kind;
    void* value;
};
struct HeadsetSettings {
    unsigned count;
    HeadsetSetting* settings;
    unsigned errorStatus;
};

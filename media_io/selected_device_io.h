#pragma once
// One application's selected device (or ringtone), kept newest first in a list of the service,
// and the JSON form in which a service hands its list to the persistence hook and reads it back:
//   {"devices":[{"app":"..","device":"..","type":2,"remote":false}, ...]}
// (the video and ringer services write no "type"; the ringer's ringtones go in "ringtones"
// with the member "ringtone").
#include "sdk/common/base/types.h"
#include "sdk/common/loop/vstd_list.h"

class SelectedDeviceIo : public vstd::listElement<SelectedDeviceIo> {
public:
    // Copies both strings; a null string stays null.
    SelectedDeviceIo(const char* app, const char* device, int type, bool remote);
    ~SelectedDeviceIo() override;

    char* app;
    char* device;
    u8 found;  // made for a device that was in the list at that moment
    int type;
    u8 hook;   // per-service state (the audio service: started as hook device)
    u8 remote; // the device belongs to the remote-services peer
};

struct SelectionFormat {
    const char* array;   // "devices" or "ringtones"
    const char* member;  // "device" or "ringtone"
    bool withType;       // the audio service keeps the device type
};

extern const SelectionFormat kAudioSelections;
extern const SelectionFormat kDeviceSelections;
extern const SelectionFormat kRingtoneSelections;

// The JSON text of the list in list order, allocated with new[]; the caller deletes it.
char* WriteSelectedDevices(const vstd::list<SelectedDeviceIo>& list, const SelectionFormat& format);

// Deletes every record of the list, then appends one per stored element that has the app and
// the device (or ringtone) as strings; "remote" is false and "type" 0 when absent, and other
// members are ignored. A null text leaves the list empty. False when the text is not JSON
// (the list stays empty); text is not changed.
bool ReadSelectedDevices(vstd::list<SelectedDeviceIo>& list, const char* text, const SelectionFormat& format);

void ClearSelectedDevices(vstd::list<SelectedDeviceIo>& list);

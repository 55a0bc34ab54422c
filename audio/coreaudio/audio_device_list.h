#pragma once
// The list of selectable call audio devices, read from CoreAudio: entry 0 for the system's
// defaults, then the devices with both directions (the default one first), then every pairing
// of an input-only with an output-only device, the pairs with the most similar names first.
// An id is the input UID, a line feed and the output UID (entry 0's is a single line feed).
#include <string>
#include <vector>

#include "platform/coreaudio/core_audio.h"
#include "sdk/common/base/types.h"

struct AudioDeviceEntry {
    std::string id;
    int type;
    unsigned capabilities;
    std::string name;
    AudioDeviceID input;
    AudioDeviceID output;
    unsigned similarity;  // pairs: output-name characters left out of the composed name
    unsigned rank;        // pairs: longest common prefix or suffix of the two names
};

// The USB and Bluetooth input devices found by a read, as the headset providers take them.
struct HeadsetDevices {
    std::vector<std::string> names;
    std::vector<u16> vendorIds;
    std::vector<u16> productIds;
};

class AudioDeviceList {
public:
    // Holds entry 0 from the start, so that every index reads an entry.
    explicit AudioDeviceList(const char* defaultName);

    // Replaces the list; false, with the list kept and headsets untouched, when the system's
    // device list cannot be read.
    bool Read(HeadsetDevices* headsets);
    void Clear();

    unsigned Count() const { return (unsigned)entries.size(); }
    // An index at or beyond the count reads entry 0.
    const AudioDeviceEntry& Entry(unsigned index) const;
    // First USB or Bluetooth entry whose input part of the id contains name; Count() when none.
    unsigned FindHeadset(const char* name) const;
    // The entry whose id is id (exact); 0 when none.
    unsigned IndexOf(const char* id) const;

    // The vendor and product ids at the end of a USB model UID ("...:1a2b:3c4d"); 0 and 0 otherwise.
    static void ParseModelUid(const std::string& modelUid, u16* vendorId, u16* productId);
    // The composed name of an input-only and an output-only device, and how many characters of
    // the output name it leaves out.
    static std::string PairName(const std::string& in, const std::string& out, unsigned* similarity);

private:
    AudioDeviceEntry Defaults() const;

    std::string defaultName;
    std::vector<AudioDeviceEntry> entries;
};

#include "audio/coreaudio/audio_device_list.h"

#include <cstring>

#include "audio/coreaudio/audio_phone.h"
#include "audio/coreaudio/coreaudio_property.h"
#include "platform/app_bridge/ios_bridge.h"

namespace {

// One device as the read classifies it.
struct Candidate {
    AudioDeviceEntry entry;
    bool input;
    bool output;
};

bool Hex4(const char* s, u16* out)
{
    unsigned v = 0;
    for (int i = 0; i < 4; i++) {
        char c = s[i];
        unsigned d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 16;
        if (d > 15) return false;
        v = v << 4 | d;
    }
    *out = (u16)v;
    return true;
}

// Common prefix length of two names; 3 or less counts as none.
size_t Prefix(const std::string& a, const std::string& b)
{
    size_t n = std::min(a.size(), b.size()), p = 0;
    while (p < n && a[p] == b[p]) p++;
    return p <= 3 ? 0 : p;
}

// The larger of the common prefix and suffix lengths: how alike two names are.
unsigned Similarity(const std::string& a, const std::string& b)
{
    size_t n = std::min(a.size(), b.size()), s = 0;
    while (s < n && a[a.size() - 1 - s] == b[b.size() - 1 - s]) s++;
    return (unsigned)std::max(Prefix(a, b), s <= 3 ? 0 : s);
}

bool Classify(AudioDeviceID device, Candidate* c)
{
    AudioDeviceEntry& e = c->entry;
    if (!AudioStringProperty(device, kAudioObjectPropertyName, kAudioObjectPropertyScopeGlobal, &e.name)) return false;
    std::string inUid, outUid;
    c->output = AudioStringProperty(device, kAudioDevicePropertyDeviceUID, kAudioObjectPropertyScopeOutput, &outUid) &&
                AudioChannelCount(device, kAudioObjectPropertyScopeOutput) > 0;
    UInt32 transport = 0;
    AudioU32Property(device, kAudioDevicePropertyTransportType, kAudioObjectPropertyScopeGlobal, &transport);
    if (transport == kAudioDeviceTransportTypeAggregate) return false;
    c->input = !(c->output && transport == kAudioDeviceTransportTypeBuiltIn) &&
               AudioStringProperty(device, kAudioDevicePropertyDeviceUID, kAudioObjectPropertyScopeInput, &inUid) &&
               AudioChannelCount(device, kAudioObjectPropertyScopeInput) > 0;
    if (!c->input && !c->output) return false;
    e.id = c->input ? inUid + (c->output ? "\n" + outUid : "") : outUid;
    e.input = c->input ? device : 0;
    e.output = c->output ? device : 0;
    e.similarity = 0;
    e.rank = 0;
    bool wireless = transport == kAudioDeviceTransportTypeBluetoothLE || transport == kAudioDeviceTransportTypeBluetooth ||
                    transport == kAudioDeviceTransportTypeUSB;
    if (c->input && wireless) {
        e.type = IAudioPhone::TYPE_HEADSET;
        e.capabilities = c->output ? 0x17 : 0x11;
    } else if (c->input) {
        e.type = IAudioPhone::TYPE_HANDSFREE;
        e.capabilities = c->output ? 0x7 : 0x1;
    } else {
        e.type = IAudioPhone::TYPE_HANDSFREE;
        e.capabilities = 0x2;
    }
    return true;
}

}  // namespace

AudioDeviceList::AudioDeviceList(const char* defaultName) : defaultName(defaultName)
{
    entries.push_back(Defaults());
}

AudioDeviceEntry AudioDeviceList::Defaults() const
{
    return {"\n", IAudioPhone::TYPE_HANDSFREE, 0x7, defaultName, 0, 0, 0, 0};
}

void AudioDeviceList::Clear()
{
    entries.assign(1, Defaults());
}

const AudioDeviceEntry& AudioDeviceList::Entry(unsigned index) const
{
    return index < entries.size() ? entries[index] : entries[0];
}

void AudioDeviceList::ParseModelUid(const std::string& m, u16* vendorId, u16* productId)
{
    *vendorId = 0;
    *productId = 0;
    if (m.size() < 10) return;
    const char* tail = m.c_str() + m.size() - 10;
    u16 v, p;
    if (tail[0] == ':' && tail[5] == ':' && Hex4(tail + 1, &v) && Hex4(tail + 6, &p)) {
        *vendorId = v;
        *productId = p;
    }
}

std::string AudioDeviceList::PairName(const std::string& in, const std::string& out, unsigned* similarity)
{
    // Only a common prefix is left out: cutting a common suffix's length from the front of the
    // output name would cut the wrong end.
    size_t p = Prefix(in, out);
    *similarity = (unsigned)p;
    if (in.empty()) return out;
    if (out.empty() || in == out) return in;
    size_t from = std::min(p, out.size());
    while (from < out.size() && out[from] == ' ') from++;
    *similarity = (unsigned)from;
    return in + " + " + out.substr(from);
}

bool AudioDeviceList::Read(HeadsetDevices* headsets)
{
    AudioObjectPropertyAddress a = {kAudioHardwarePropertyDevices, kAudioObjectPropertyScopeGlobal,
                                    kAudioObjectPropertyElementMain};
    UInt32 size = 0;
    if (AudioObjectGetPropertyDataSize(kAudioObjectSystemObject, &a, 0, nullptr, &size)) return false;
    std::vector<AudioDeviceID> ids(size / sizeof(AudioDeviceID));
    if (!ids.empty() && AudioObjectGetPropertyData(kAudioObjectSystemObject, &a, 0, nullptr, &size, ids.data())) return false;
    ids.resize(size / sizeof(AudioDeviceID));

    std::vector<Candidate> found;
    for (AudioDeviceID id : ids) {
        Candidate c;
        if (Classify(id, &c)) found.push_back(std::move(c));
    }
    entries.assign(1, Defaults());

    AudioDeviceID defIn = 0, defOut = 0;
    if (OSStatus s = AudioDefaultDevice(true, &defIn)) ios_printf("%s couldn't get default input device %i", "AUDIO", (int)s);
    if (OSStatus s = AudioDefaultDevice(false, &defOut)) ios_printf("%s couldn't get default output device %i", "AUDIO", (int)s);

    for (const Candidate& c : found) {
        if (!c.input || !c.output) continue;
        bool isDefault = defIn && c.entry.input == defIn && c.entry.output == defOut;
        entries.insert(isDefault ? entries.begin() + 1 : entries.end(), c.entry);
    }
    size_t firstPair = entries.size();
    for (const Candidate& in : found) {
        if (!in.input || in.output) continue;
        for (const Candidate& out : found) {
            if (out.input || !out.output) continue;
            AudioDeviceEntry pair = {in.entry.id + "\n" + out.entry.id, in.entry.type,
                                     in.entry.capabilities | out.entry.capabilities, "", in.entry.input, out.entry.output, 0, 0};
            pair.rank = Similarity(in.entry.name, out.entry.name);
            pair.name = PairName(in.entry.name, out.entry.name, &pair.similarity);
            size_t at = firstPair;
            while (at < entries.size() && entries[at].rank >= pair.rank) at++;
            entries.insert(entries.begin() + (long)at, pair);
        }
    }

    if (headsets) {
        *headsets = HeadsetDevices();
        for (const Candidate& c : found) {
            if (c.entry.type != IAudioPhone::TYPE_HEADSET) continue;
            std::string model;
            u16 vendor = 0, product = 0;
            if (AudioStringProperty(c.entry.input, kAudioDevicePropertyModelUID, kAudioObjectPropertyScopeInput, &model))
                ParseModelUid(model, &vendor, &product);
            headsets->names.push_back(c.entry.name);
            headsets->vendorIds.push_back(vendor);
            headsets->productIds.push_back(product);
        }
    }
    return true;
}

unsigned AudioDeviceList::FindHeadset(const char* name) const
{
    for (unsigned i = 0; i < entries.size(); i++) {
        const AudioDeviceEntry& e = entries[i];
        if (!(e.capabilities & IAudioPhone::CAP_USB_BLUETOOTH) || !name) continue;
        size_t lf = e.id.find('\n');
        size_t at = e.id.find(name);
        if (at != std::string::npos && (lf == std::string::npos || at < lf)) return i;
    }
    return (unsigned)entries.size();
}

unsigned AudioDeviceList::IndexOf(const char* id) const
{
    for (unsigned i = 0; i < entries.size(); i++)
        if (entries[i].id == (id ? id : "")) return i;
    return 0;
}

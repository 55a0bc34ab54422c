#pragma once
// The provider's objects that the Spokes SDK reads or calls: the call and the contact handed to
// the call command, and the two event sinks. The sinks carry no provider: they reach it through
// PlantronicsHeadsetProvider::instance.
#include "audio/headset/plantronics/plantronics_sdk.h"

class PlantronicsCall : public ISpokesCall {
public:
    int getId() override { return id; }
    void setId(int v) override { id = v; }

    int id = 0;
};

class PlantronicsContact : public ISpokesContact {
public:
    static constexpr int capacity = 256;  // wide characters with the terminator

    const wchar_t* getName() override { return Get(name); }
    void setName(const wchar_t* text) override { Set(name, text); }
    int getId() override { return id; }
    void setId(int v) override { id = v; }
    const wchar_t* getAddress() override { return Get(address); }
    void setAddress(const wchar_t* text) override { Set(address, text); }
    const wchar_t* getPhone() override { return Get(phone); }
    void setPhone(const wchar_t* text) override { Set(phone, text); }

    // A text the SDK passes is cut to capacity - 1 characters.
    static void Set(wchar_t (&field)[capacity], const wchar_t* text);
    static const wchar_t* Get(const wchar_t (&field)[capacity]) { return field[0] ? field : nullptr; }

    int id = 0;
    wchar_t phone[capacity] = {};
    wchar_t address[capacity] = {};
    wchar_t name[capacity] = {};
};

class PlantronicsSessionManagerEvents : public ISpokesSessionManagerEvents {
public:
    bool onCallStateChanged(SpokesCallStateArgs* args) override;
    bool onDeviceStateChanged(SpokesDeviceStateArgs* args) override;
};

class PlantronicsCallEvents : public ISpokesCallEvents {
public:
    bool onCallStateChanged(SpokesCallStateArgs* args) override;
    bool onOtherEvent(void*) override { return true; }
};

#pragma once
// The shared Apple-event manager: the application registers a handler per event class and id;
// an event sent to the application reaches it on the main thread.
#include <cstdint>
#include <functional>
#include <string>

typedef uint32_t AEEventClass;
typedef uint32_t AEEventID;

// The internet event class and its get-URL event ('GURL' both).
constexpr AEEventClass kInternetEventClass = 0x4755524c;
constexpr AEEventID kAEGetURL = 0x4755524c;

// An event with its direct object (the parameter with keyword '----') as text.
struct AppleEventDescriptor {
    AEEventClass eventClass = 0;
    AEEventID eventId = 0;
    std::string directObject;
};

using AppleEventHandler = std::function<void(const AppleEventDescriptor& event)>;

class IAppleEventManager {
public:
    // Replaces the handler of the pair; a null handler removes it.
    virtual void SetEventHandler(AEEventClass eventClass, AEEventID eventId, AppleEventHandler handler) = 0;

protected:
    ~IAppleEventManager() = default;
};

IAppleEventManager* PlatformAppleEventManager();
